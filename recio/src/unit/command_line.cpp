// The command line every program of the kit shares: -C DIR, --help, --version, and nothing
// for the job itself.
#include "os/options.h"
#include "os/os_file.h"
#include "os/terminal.h"
#include "unit/program.h"
#include "unit/report.h"

#include <string>
#include <string_view>

#ifndef RECIO_VERSION
#define RECIO_VERSION "unknown"
#endif
#ifndef RECIO_BUG_REPORT
#define RECIO_BUG_REPORT "the maintainers of your recio tools installation"
#endif

namespace recio {
namespace {

// The options every program takes, after its own description of the job.
constexpr std::string_view common_options =
    "\n"
    "Options:\n"
    "  -C, --directory=DIR  run the job in DIR instead of the current directory\n"
    "      --help           show this help and exit\n"
    "      --version        show the version and exit\n"
    "\n"
    "Report bugs to " RECIO_BUG_REPORT ".\n";

// A usage error: what was wrong, and where to read more; status 2, no file touched.
int refuse(std::string_view program, const std::string& why) {
  std::string text(program);
  text += ": ";
  text += why;
  text += "\nTry '";
  text += program;
  text += " --help' for more information.\n";
  write_fd(2, text);
  return 2;
}

} // namespace

int answer_command_line(int argc, char** argv, const ToolInfo& info) {
  set_program_name(info.name);
  if (argc <= 1) return -1;
  const Options o = read_options(argc, argv);
  if (o.help) {
    std::string text(info.help);
    if (!text.empty() && text.back() != '\n') text += '\n';
    text += common_options;
    write_fd(1, text);
    return 0;
  }
  if (o.version) {
    std::string text(info.name);
    text += " (recio tools) " RECIO_VERSION "\n";
    text += "Copyright (C) 2026 the recio tools developers.\n";
    text += "License MIT: the terms are in the file LICENSE that comes with the kit.\n";
    write_fd(1, text);
    return 0;
  }
  if (!o.error.empty()) return refuse(info.name, o.error);
  if (!o.operands.empty())
    return refuse(info.name,
                  "extra operand '" + o.operands.front() + "' (the job takes no arguments)");
  if (!o.directory.empty()) {
    if (OsError e = change_directory(o.directory))
      return refuse(info.name, "cannot run in '" + o.directory + "': " + reason_text(e.code));
  }
  return -1;
}

} // namespace recio
