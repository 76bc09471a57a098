// Stack trace after a failure message: frame capture and the fixed column layout.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace recio {

/// One active call frame as the trace shows it.
struct FrameLine {
  std::string image;   ///< program or library file name, without directories
  std::uint64_t pc;    ///< code address (shown as its low 8 hexadecimal digits)
  std::string routine; ///< demangled where possible, "Unknown" otherwise
  std::string line;    ///< line number, or "Unknown"
  std::string source;  ///< source file name, or "Unknown"
};

/// The header line: the titles Image, PC, Routine, Line and Source left-justified in
/// columns of 19, 10, 19, 12 and 19 characters.
std::string trace_header();

/// One frame line: image in 17 columns, two blanks, the address as 8 upper-case
/// hexadecimal digits, two blanks, routine in 17 columns, two blanks, line number
/// right-justified in 10 columns, two blanks, source. Longer names are cut to fit.
std::string format_frame(const FrameLine& frame);

/// The active frames of the caller, outermost last, leaving out `skip` innermost ones.
std::vector<FrameLine> capture_frames(int skip);

/// Where a code address lies, read from the dynamic symbol tables of the program and its
/// libraries as they are in memory. A program linked without the dynamic loader (static
/// or static-pie) keeps its exported names there too, and they survive `strip`; the
/// loader's own lookup (dladdr) knows nothing of such a program.
struct CodePlace {
  const char* file = nullptr;   ///< file name as loaded; the program's own is argv[0]
  std::uintptr_t base = 0;      ///< lowest page of the file's mapping
  const char* name = nullptr;   ///< nearest exported symbol that covers the address
  std::uintptr_t start = 0;     ///< its address
  const void* symbol = nullptr; ///< its entry of the symbol table (an ElfW(Sym))
};

/// The file and exported symbol that hold `address`, chosen as the dynamic loader's
/// dladdr1 chooses them (the symbol fields stay empty when none covers it); nullopt for an
/// address in no loaded file.
std::optional<CodePlace> find_code_place(std::uintptr_t address);

} // namespace recio
