// The command line of the sample generators: --help, "--" and usage errors that name the
// argument, as the programs of the kit have them.
#pragma once

#include <getopt.h>

#include <cstdio>
#include <string>

namespace generator {

/// What the --help of every generator ends with: its options and exit statuses.
inline constexpr char common_help[] =
    "\n"
    "Options:\n"
    "      --help  show this help and exit\n"
    "      --      end of the options (for an OUTPUT-FILE that begins with '-')\n"
    "\n"
    "Exit status: 0 when the file is written, 1 when it cannot be, 2 for a usage error.\n";

/// A usage error of the program `name`: what was wrong, and where to read more; status 2.
inline int refuse(const char* name, const std::string& why) {
  std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", name, why.c_str(), name);
  return 2;
}

/// Reads the options of the program `name`: "--help" (anywhere on the line) prints `usage`
/// and `common_help` on standard output, any other option is a usage error. Returns the exit status when the
/// program is to end now, or -1 when its operands, argv[optind] on, are to be read.
inline int read_options(int argc, char** argv, const char* name, const char* usage) {
  static const option long_options[] = {{"help", no_argument, nullptr, 'h'},
                                        {nullptr, 0, nullptr, 0}};
  opterr = 0;
  for (;;) {
    const int c = getopt_long(argc, argv, "", long_options, nullptr);
    if (c == -1) return -1;
    if (c == 'h') {
      std::fputs(usage, stdout);
      std::fputs(common_help, stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
    return refuse(name, optopt != 0
                            ? std::string("invalid option -- '") + static_cast<char>(optopt) + "'"
                            : std::string("unrecognized option '") + argv[optind - 1] + "'");
  }
}

} // namespace generator
