// Stack trace: glibc's frame list, the routines' names from the dynamic symbol tables in
// memory, demangled, and the column layout.
#include "os/stack_trace.h"

#include <cxxabi.h>
#include <elf.h>
#include <execinfo.h>
#include <link.h>
#include <unistd.h>
#include <unwind.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The C library's start-up routines, which its shared library exports and its static
// archive keeps hidden (weak: only their addresses are taken).
extern "C" {
[[gnu::weak]] void _start();
[[gnu::weak]] void __libc_start_main();
}

namespace recio {
namespace {

std::string fit_left(std::string_view s, std::size_t width) {
  std::string out(s.substr(0, width));
  out.resize(width, ' ');
  return out;
}

std::string fit_right(std::string_view s, std::size_t width) {
  std::string_view cut = s.substr(0, width);
  return std::string(width - cut.size(), ' ') + std::string(cut);
}

std::string base_name(const char* path) {
  if (path == nullptr || *path == '\0') return "Unknown";
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

std::string demangle(const char* name) {
  if (name == nullptr) return "Unknown";
  int status = 0;
  char* d = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  if (status != 0 || d == nullptr) return name;
  std::string out(d);
  std::free(d);
  // Only the routine's own name fits the column: drop the parameter list.
  if (auto paren = out.find('('); paren != std::string::npos && paren > 0) out.resize(paren);
  return out;
}

// The dynamic symbol table of one loaded file.
struct SymbolTable {
  const ElfW(Sym) * symbols = nullptr;
  const char* names = nullptr;
  std::size_t names_size = 0;
  const std::uint32_t* gnu_hash = nullptr; ///< DT_GNU_HASH
  const std::uint32_t* hash = nullptr;     ///< DT_HASH: its second word is the symbol count
};

SymbolTable symbol_table(const dl_phdr_info& file) {
  SymbolTable table;
  const ElfW(Dyn)* dynamic = nullptr;
  for (ElfW(Half) i = 0; i < file.dlpi_phnum; ++i)
    if (file.dlpi_phdr[i].p_type == PT_DYNAMIC)
      dynamic = reinterpret_cast<const ElfW(Dyn)*>(file.dlpi_addr + file.dlpi_phdr[i].p_vaddr);
  if (dynamic == nullptr) return table;
  // The dynamic loader (or a static-pie program's own start-up code) rewrites the table
  // addresses of a writable dynamic section to run-time addresses; a read-only one (the
  // vDSO's) keeps the offsets from the load address the link gave them.
  const auto at = [&file](ElfW(Addr) value) {
    return value < file.dlpi_addr ? value + file.dlpi_addr : value;
  };
  for (const ElfW(Dyn)* d = dynamic; d->d_tag != DT_NULL; ++d) {
    switch (d->d_tag) {
    case DT_SYMTAB: table.symbols = reinterpret_cast<const ElfW(Sym)*>(at(d->d_un.d_ptr)); break;
    case DT_STRTAB: table.names = reinterpret_cast<const char*>(at(d->d_un.d_ptr)); break;
    case DT_STRSZ: table.names_size = d->d_un.d_val; break;
    case DT_GNU_HASH:
      table.gnu_hash = reinterpret_cast<const std::uint32_t*>(at(d->d_un.d_ptr));
      break;
    case DT_HASH: table.hash = reinterpret_cast<const std::uint32_t*>(at(d->d_un.d_ptr)); break;
    default: break;
    }
  }
  return table;
}

// The symbol of `table` that names `address` in a file loaded at `bias`, by the dynamic
// loader's rules: of the defined, non-TLS symbols whose extent holds the address (or, for
// one of size zero, that starts at it) the one that starts last, the first met of equals.
// The symbols are walked in the loader's order (the GNU hash chains, bucket by bucket, or
// else the whole table), so that of two names for one routine the same one is given.
const ElfW(Sym) * symbol_at(const SymbolTable& table, ElfW(Addr) bias, std::uintptr_t address) {
  if (table.symbols == nullptr || table.names == nullptr) return nullptr;
  const ElfW(Sym)* match = nullptr;
  const auto consider = [&](const ElfW(Sym) & s) {
    const std::uintptr_t start = bias + s.st_value;
    const bool covers = address >= start &&
                        (((s.st_shndx == SHN_UNDEF || s.st_size == 0) && address == start) ||
                         address < start + s.st_size) &&
                        (match == nullptr || match->st_value < s.st_value);
    if ((s.st_shndx != SHN_UNDEF || s.st_value != 0) && s.st_shndx != SHN_ABS &&
        ELF64_ST_TYPE(s.st_info) != STT_TLS && covers && s.st_name < table.names_size)
      match = &s;
  };
  if (table.gnu_hash != nullptr) {
    // Bucket count, index of the first hashed symbol, Bloom filter words, shift; then the
    // filter, the buckets and the chains, whose last entry has its low bit set. Local
    // symbols are never hashed.
    const std::uint32_t buckets = table.gnu_hash[0];
    const std::uint32_t first = table.gnu_hash[1];
    const std::uint32_t bloom_words = table.gnu_hash[2];
    const auto* bucket = reinterpret_cast<const std::uint32_t*>(
        reinterpret_cast<const ElfW(Addr)*>(table.gnu_hash + 4) + bloom_words);
    const std::uint32_t* chain = bucket + buckets;
    for (std::uint32_t b = 0; b < buckets; ++b) {
      std::uint32_t index = bucket[b];
      if (index == 0) continue;
      const std::uint32_t* link = chain + (index - first);
      do {
        consider(table.symbols[index]);
        ++index;
      } while ((*link++ & 1u) == 0);
    }
    return match;
  }
  // Without the GNU hash table: every global or weak symbol of default visibility, up to
  // the count DT_HASH gives (or to the name table, which follows the symbols).
  const ElfW(Sym)* end = table.hash != nullptr ? table.symbols + table.hash[1]
                                               : reinterpret_cast<const ElfW(Sym)*>(table.names);
  for (const ElfW(Sym)* s = table.symbols; s < end; ++s) {
    const unsigned bind = ELF64_ST_BIND(s->st_info);
    if ((bind == STB_GLOBAL || bind == STB_WEAK) && ELF64_ST_VISIBILITY(s->st_other) == STV_DEFAULT)
      consider(*s);
  }
  return match;
}

struct Lookup {
  std::uintptr_t address;
  std::optional<CodePlace> place;
};

int look_in_file(dl_phdr_info* file, std::size_t, void* data) {
  auto& lookup = *static_cast<Lookup*>(data);
  const std::uintptr_t offset = lookup.address - file->dlpi_addr;
  // The file starts at the page of its lowest segment, as the loader maps it.
  const auto page_size = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  bool holds = false;
  std::uintptr_t lowest = UINTPTR_MAX;
  for (ElfW(Half) i = 0; i < file->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = file->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD) continue;
    if (offset - segment.p_vaddr < segment.p_memsz) holds = true;
    const std::uintptr_t page = segment.p_vaddr & ~(page_size - 1);
    if (page < lowest) lowest = page;
  }
  if (!holds) return 0;
  CodePlace place;
  // The program itself is listed without a name: the loader reports it as argv[0].
  place.file = file->dlpi_name != nullptr && *file->dlpi_name != '\0' ? file->dlpi_name
                                                                      : program_invocation_name;
  place.base = file->dlpi_addr + lowest;
  const SymbolTable table = symbol_table(*file);
  if (const ElfW(Sym)* s = symbol_at(table, file->dlpi_addr, lookup.address)) {
    place.name = table.names + s->st_name;
    place.start = file->dlpi_addr + s->st_value;
    place.symbol = s;
  }
  lookup.place = place;
  return 1;
}

// Whether the program was linked to start without the dynamic loader: it names no
// interpreter. (The program is the first file dl_iterate_phdr lists.)
bool linked_without_loader() {
  bool interpreter = false;
  ::dl_iterate_phdr(
      [](dl_phdr_info* file, std::size_t, void* data) {
        for (ElfW(Half) i = 0; i < file->dlpi_phnum; ++i)
          if (file->dlpi_phdr[i].p_type == PT_INTERP) *static_cast<bool*>(data) = true;
        return 1;
      },
      &interpreter);
  return !interpreter;
}

// The name of a routine of a program started without the dynamic loader that its dynamic
// symbol table leaves unnamed: the C library's start-up routines, at the bottom of every
// trace, are hidden in its static archive, so they are told by the start of the routine
// that holds the address, from the unwind tables. With the loader they come from the
// shared C library's table and the program's own export of _start.
std::string unexported_routine(void* address) {
  if (!linked_without_loader()) return "Unknown";
  const auto start = reinterpret_cast<std::uintptr_t>(::_Unwind_FindEnclosingFunction(address));
  if (start == 0) return "Unknown";
  if (start == reinterpret_cast<std::uintptr_t>(&__libc_start_main)) return "__libc_start_main";
  if (start == reinterpret_cast<std::uintptr_t>(&_start)) return "_start";
  return "Unknown";
}

} // namespace

std::optional<CodePlace> find_code_place(std::uintptr_t address) {
  Lookup lookup{address, std::nullopt};
  ::dl_iterate_phdr(look_in_file, &lookup);
  return lookup.place;
}

std::string trace_header() {
  return fit_left("Image", 19) + fit_left("PC", 10) + fit_left("Routine", 19) +
         fit_left("Line", 12) + fit_left("Source", 19);
}

std::string format_frame(const FrameLine& f) {
  char pc[9];
  std::snprintf(pc, sizeof pc, "%08llX", static_cast<unsigned long long>(f.pc & 0xFFFFFFFFu));
  std::string out = fit_left(f.image, 17);
  out += "  ";
  out += pc;
  out += "  ";
  out += fit_left(f.routine, 17);
  out += "  ";
  out += fit_right(f.line, 10);
  out += "  ";
  out += f.source;
  return out;
}

std::vector<FrameLine> capture_frames(int skip) {
  void* addresses[64];
  int n = ::backtrace(addresses, 64);
  std::vector<FrameLine> frames;
  for (int i = skip + 1; i < n; ++i) {
    FrameLine f;
    auto pc = reinterpret_cast<std::uintptr_t>(addresses[i]);
    if (const std::optional<CodePlace> place = find_code_place(pc)) {
      const auto* symbol = static_cast<const ElfW(Sym)*>(place->symbol);
      f.image = base_name(place->file);
      // The nearest exported symbol names the routine only if the address lies inside it.
      bool inside = place->name != nullptr && symbol != nullptr && pc >= place->start &&
                    pc < place->start + symbol->st_size;
      f.routine = inside ? demangle(place->name) : unexported_routine(addresses[i]);
      pc -= place->base;
    } else {
      f.image = "Unknown";
      f.routine = "Unknown";
    }
    f.pc = pc;
    f.line = "Unknown";
    f.source = "Unknown";
    frames.push_back(std::move(f));
  }
  return frames;
}

} // namespace recio
