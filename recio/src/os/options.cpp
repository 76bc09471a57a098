// The command line through getopt_long, and the change of working directory it may ask for.
#include "os/options.h"

#include <getopt.h>

namespace recio {

Options read_options(int argc, char** argv) {
  Options o;
  static const struct option long_options[] = {{"help", no_argument, nullptr, 'h'},
                                               {"version", no_argument, nullptr, 'V'},
                                               {"directory", required_argument, nullptr, 'C'},
                                               {nullptr, 0, nullptr, 0}};
  // The parser's state is process-wide: it starts afresh, and it prints nothing.
  optind = 0;
  opterr = 0;
  for (;;) {
    int index = -1;
    const int c = getopt_long(argc, argv, ":C:", long_options, &index);
    if (c == -1) break;
    const std::string given = optind > 0 && optind <= argc ? argv[optind - 1] : "";
    switch (c) {
    case 'h': o.help = true; break;
    case 'V': o.version = true; break;
    case 'C': o.directory = optarg; break;
    case ':':
      // A long option names itself; a short one is named by its letter.
      if (o.error.empty())
        o.error = given.rfind("--", 0) == 0 ? "option '" + given + "' requires an argument"
                                            : "option requires an argument -- 'C'";
      break;
    default:
      // A long option is named as given: unknown, or given an argument it does not take.
      if (o.error.empty()) {
        if (given.rfind("--", 0) == 0)
          o.error = optopt != 0 ? "option '" + given.substr(0, given.find('=')) +
                                      "' doesn't allow an argument"
                                : "unrecognized option '" + given + "'";
        else
          o.error = std::string("invalid option -- '") + static_cast<char>(optopt) + "'";
      }
      break;
    }
  }
  for (int i = optind; i < argc; ++i) o.operands.emplace_back(argv[i]);
  return o;
}

OsError change_directory(const std::string& directory) noexcept {
  if (retry_after_signal([&] { return os_calls().chdir(directory.c_str()); }) != 0)
    return OsError::from_errno(OsOp::chdir);
  return {};
}

} // namespace recio
