// The command-line conventions every tool shares: --help, --version, and nothing else.
#include "unit/program.h"

#include "os/terminal.h"
#include "unit/report.h"

#include <string>
#include <string_view>

#ifndef RECIO_VERSION
#define RECIO_VERSION "unknown"
#endif

namespace recio {

int answer_command_line(int argc, char** argv, const ToolInfo& info) {
  set_program_name(info.name);
  if (argc <= 1) return -1;
  std::string_view arg = argv[1];
  if (argc == 2 && arg == "--help") {
    std::string text(info.help);
    if (!text.empty() && text.back() != '\n') text += '\n';
    write_fd(1, text);
    return 0;
  }
  if (argc == 2 && arg == "--version") {
    std::string text(info.name);
    text += " (recio tools) " RECIO_VERSION "\n";
    write_fd(1, text);
    return 0;
  }
  std::string usage = "usage: ";
  usage += info.name;
  usage += " [--help | --version]  (the job takes no arguments)\n";
  write_fd(2, usage);
  return 2;
}

} // namespace recio
