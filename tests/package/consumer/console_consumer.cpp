// The console set from an installation: a record on unit 6, and the routine's result as status.
#include <recio/console.h>

namespace io = recio::console_set;

int job() {
  const float value[] = {2.5f};
  io::write_fixed(io::output_unit, recio::FixedFormat::parse("(' console',F6.2)"), value);
  return 3;
}

int main(int argc, char** argv) {
  if (int s =
          io::handle_command_line(argc, argv, {"console_consumer", "Usage: console_consumer\n"});
      s >= 0)
    return s;
  return io::run_program(job);
}
