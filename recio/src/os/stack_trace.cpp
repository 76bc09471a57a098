// Stack trace: glibc's frame list, demangled names and the column layout.
#include "os/stack_trace.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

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

} // namespace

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
    Dl_info info{};
    void* entry = nullptr;
    FrameLine f;
    auto pc = reinterpret_cast<std::uintptr_t>(addresses[i]);
    if (::dladdr1(addresses[i], &info, &entry, RTLD_DL_SYMENT) != 0) {
      const auto* symbol = static_cast<const ElfW(Sym)*>(entry);
      f.image = base_name(info.dli_fname);
      // The nearest exported symbol names the routine only if the address lies inside it.
      auto start = reinterpret_cast<std::uintptr_t>(info.dli_saddr);
      bool inside = info.dli_sname != nullptr && symbol != nullptr && pc >= start &&
                    pc < start + symbol->st_size;
      f.routine = inside ? demangle(info.dli_sname) : "Unknown";
      pc -= reinterpret_cast<std::uintptr_t>(info.dli_fbase);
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
