// The command line every program of the kit shares: -C DIR, --help, --version, and nothing
// for the job itself.
#include "os/options.h"
#include "os/os_file.h"
#include "os/terminal.h"
#include "recio/version.h"
#include "unit/program.h"
#include "unit/report.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// What a command line asked for.
struct Options {
  bool help = false;                    ///< --help
  bool version = false;                 ///< --version
  std::optional<std::string> directory; ///< -C DIR, --directory=DIR: the last one given
  std::vector<std::string> operands;    ///< arguments that are not options
  std::string error;                    ///< the first malformed option, in words
};

// The long options. Each is taken by any prefix of its name: no two begin alike.
enum class LongOption { help, version, directory, unknown };

LongOption long_option(std::string_view name) noexcept {
  constexpr std::pair<std::string_view, LongOption> names[] = {
      {"help", LongOption::help},
      {"version", LongOption::version},
      {"directory", LongOption::directory}};
  for (const auto& [full, option] : names)
    if (!name.empty() && full.starts_with(name)) return option;
  return LongOption::unknown;
}

// Reads the command line the same way whatever the environment: options anywhere, "--"
// ends them; "-C DIR", "-CDIR", "--directory=DIR" and "--directory DIR"; "--help" and
// "--version". A malformed option is said in the words of the usual option parsers.
Options read_options(int argc, char** argv) {
  Options o;
  const auto malformed = [&o](std::string why) {
    if (o.error.empty()) o.error = std::move(why);
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // The argument of an option that takes one: the rest of `arg` from `at`, or the next
    // argument whatever it is.
    const auto argument_from = [&](std::size_t at) -> std::optional<std::string> {
      if (at < arg.size()) return std::string(arg.substr(at));
      if (i + 1 < argc) return std::string(argv[++i]);
      return std::nullopt;
    };
    if (arg == "--") {
      for (++i; i < argc; ++i) o.operands.emplace_back(argv[i]);
      break;
    }
    if (arg.starts_with("--")) {
      const std::size_t equals = arg.find('=');
      const bool attached = equals != std::string_view::npos;
      const std::string name(arg.substr(2, attached ? equals - 2 : std::string_view::npos));
      const LongOption option = long_option(name);
      if (option == LongOption::unknown) {
        malformed("unrecognized option '" + std::string(arg) + "'");
      } else if (option == LongOption::directory) {
        if (auto d = attached ? std::string(arg.substr(equals + 1)) : argument_from(arg.size()))
          o.directory = std::move(d);
        else
          malformed("option '" + std::string(arg) + "' requires an argument");
      } else if (attached) {
        malformed("option '--" + name + "' doesn't allow an argument");
      } else {
        (option == LongOption::help ? o.help : o.version) = true;
      }
      continue;
    }
    if (arg.size() < 2 || arg[0] != '-') {
      o.operands.emplace_back(arg);
      continue;
    }
    // Short options, one or more in an argument; -C takes what follows it.
    for (std::size_t k = 1; k < arg.size(); ++k) {
      if (arg[k] != 'C') {
        malformed(std::string("invalid option -- '") + arg[k] + "'");
        continue;
      }
      if (auto d = argument_from(k + 1))
        o.directory = std::move(d);
      else
        malformed("option requires an argument -- 'C'");
      break;
    }
  }
  return o;
}

// A usage error: what was wrong, and where to read more; status 2, no file touched. The
// arguments it quotes are shown with their control bytes escaped: two lines, whatever
// they hold.
int refuse(std::string_view program, const std::string& why) {
  std::string text(program);
  text += ": ";
  text += escape_controls(why);
  text += "\nTry '";
  text += program;
  text += " --help' for more information.\n";
  write_fd(2, text);
  return 2;
}

} // namespace

namespace {

// What --version shows: a program of the kit, the kit's version, copyright and licence;
// a program of its own, what it gives.
std::string version_text(const ToolInfo& info) {
  std::string text(info.name);
  if (info.version.empty()) {
    text += " (recio tools) ";
    text += version_string;
    text +=
        "\nCopyright (C) 2026 the recio tools developers.\n"
        "License MIT: the terms are in the file LICENSE that comes with the kit.\n";
    return text;
  }
  text += ' ';
  text += info.version;
  text += '\n';
  for (std::string_view lines : {info.copyright, info.licence}) {
    if (lines.empty()) continue;
    text += lines;
    if (lines.back() != '\n') text += '\n';
  }
  return text;
}

} // namespace

int answer_command_line(int argc, char** argv, const ToolInfo& info,
                        std::vector<std::string>* operands) {
  set_program_name(info.name);
  if (argc <= 1) return -1;
  Options o = read_options(argc, argv);
  if (o.help) {
    std::string text(info.help);
    if (!text.empty() && text.back() != '\n') text += '\n';
    text += common_options;
    write_fd(1, text);
    return 0;
  }
  if (o.version) {
    write_fd(1, version_text(info));
    return 0;
  }
  if (!o.error.empty()) return refuse(info.name, o.error);
  const bool handed_back = info.takes_operands && operands != nullptr;
  if (!o.operands.empty() && !handed_back)
    return refuse(info.name,
                  "extra operand '" + o.operands.front() + "' (the job takes no arguments)");
  if (o.directory) {
    if (OsError e = change_directory(*o.directory))
      return refuse(info.name, "cannot run in '" + *o.directory + "': " + reason_text(e.code));
  }
  if (handed_back) *operands = std::move(o.operands);
  return -1;
}

} // namespace recio
