// The batch set from an installation: a line on the console unit, then an input that must exist.
#include <recio/recio.h>

void job() {
  const recio::OutItem value[] = {recio::OutItem::of_real8(2.5)};
  recio::write_fixed(recio::console_unit, recio::FixedFormat::parse("('batch',F6.2)"), value);
  recio::open_unit(1, "consumer.dat", recio::OpenStatus::old);
}

int main(int argc, char** argv) {
  if (int s = recio::handle_command_line(argc, argv, {"batch_consumer", "Usage: batch_consumer\n"});
      s >= 0)
    return s;
  return recio::run_program(job);
}
