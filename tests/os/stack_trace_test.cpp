// The trace's own lookup of code addresses in the dynamic symbol tables, against the
// dynamic loader's dladdr1 in this (dynamically linked) test program: for addresses spread
// through the code of every loaded file, and at the edges of the symbols found there, both
// must name the same file, base, symbol and symbol table entry. The programs themselves
// are linked without the loader, where only the trace's lookup can name their routines.
#include <dlfcn.h>
#include <link.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "os/stack_trace.h"

namespace {

struct CodeRange {
  std::string file;
  std::uintptr_t start;
  std::uintptr_t end;
};

// The executable segments of every loaded file.
std::vector<CodeRange> code_ranges() {
  std::vector<CodeRange> ranges;
  ::dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        auto& out = *static_cast<std::vector<CodeRange>*>(data);
        for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& p = info->dlpi_phdr[i];
          if (p.p_type == PT_LOAD && (p.p_flags & PF_X) != 0)
            out.push_back({info->dlpi_name, info->dlpi_addr + p.p_vaddr,
                           info->dlpi_addr + p.p_vaddr + p.p_memsz});
        }
        return 0;
      },
      &ranges);
  return ranges;
}

std::string text_of(const char* s) { return s == nullptr ? "(none)" : s; }

// Checks that the lookup and dladdr1 agree on `address`; returns whether dladdr1 found a
// symbol for it, with the symbol's extent in `start` and `size`.
bool expect_same_place(std::uintptr_t address, std::uintptr_t& start, std::size_t& size) {
  Dl_info info{};
  void* entry = nullptr;
  const bool loader_found =
      ::dladdr1(reinterpret_cast<void*>(address), &info, &entry, RTLD_DL_SYMENT) != 0;
  const std::optional<recio::CodePlace> place = recio::find_code_place(address);
  EXPECT_EQ(place.has_value(), loader_found) << std::hex << address;
  if (!loader_found || !place) return false;
  EXPECT_STREQ(place->file, info.dli_fname) << std::hex << address;
  EXPECT_EQ(place->base, reinterpret_cast<std::uintptr_t>(info.dli_fbase)) << std::hex << address;
  EXPECT_EQ(text_of(place->name), text_of(info.dli_sname)) << std::hex << address;
  EXPECT_EQ(place->start, reinterpret_cast<std::uintptr_t>(info.dli_saddr)) << std::hex << address;
  EXPECT_EQ(place->symbol, entry) << std::hex << address;
  if (info.dli_sname == nullptr || entry == nullptr) return false;
  start = reinterpret_cast<std::uintptr_t>(info.dli_saddr);
  size = static_cast<const ElfW(Sym)*>(entry)->st_size;
  return true;
}

TEST(FindCodePlace, AgreesWithTheDynamicLoaderThroughTheCodeOfEveryLoadedFile) {
  const std::vector<CodeRange> ranges = code_ranges();
  std::set<std::string> files;
  for (const CodeRange& r : ranges) files.insert(r.file);
  // The program, the C library and the C++ run-time at least.
  ASSERT_GE(files.size(), 3u);

  std::size_t named = 0;
  for (const CodeRange& r : ranges) {
    SCOPED_TRACE("file \"" + r.file + "\"");
    std::set<std::uintptr_t> edges;
    for (std::uintptr_t a = r.start; a < r.end; a += 97) {
      std::uintptr_t start = 0;
      std::size_t size = 0;
      if (!expect_same_place(a, start, size)) continue;
      ++named;
      // A routine's first and last bytes and the byte after it, where another starts or
      // none covers the address.
      edges.insert(start);
      if (size > 0) {
        edges.insert(start + size - 1);
        edges.insert(start + size);
      }
    }
    for (std::uintptr_t a : edges) {
      std::uintptr_t start = 0;
      std::size_t size = 0;
      expect_same_place(a, start, size);
    }
    if (testing::Test::HasFailure()) return;
  }
  // Most of the code of the libraries lies in exported routines.
  EXPECT_GT(named, 1000u);
}

TEST(FindCodePlace, NamesNoFileForAnAddressOutsideThemAll) {
  int on_the_stack = 0;
  const auto address = reinterpret_cast<std::uintptr_t>(&on_the_stack);
  Dl_info info{};
  void* entry = nullptr;
  ASSERT_EQ(::dladdr1(&on_the_stack, &info, &entry, RTLD_DL_SYMENT), 0);
  EXPECT_FALSE(recio::find_code_place(address).has_value());
  EXPECT_FALSE(recio::find_code_place(0).has_value());
}

// The trace of a caller names the routines that are exported: here the C library's and
// the C++ run-time's are, the test program's own are not (it is linked without -rdynamic),
// not even its start-up routine _start, the outermost frame: a program started by the
// dynamic loader gets no names from elsewhere.
TEST(CaptureFrames, GivesEveryFrameItsFileAndTheLoadersName) {
  const std::vector<recio::FrameLine> frames = recio::capture_frames(0);
  ASSERT_FALSE(frames.empty());
  bool start_main = false;
  for (const recio::FrameLine& f : frames) {
    EXPECT_NE(f.image, "Unknown") << f.routine;
    EXPECT_EQ(f.line, "Unknown");
    EXPECT_EQ(f.source, "Unknown");
    if (f.routine == "__libc_start_main") start_main = true;
  }
  EXPECT_TRUE(start_main);
  EXPECT_EQ(frames.back().routine, "Unknown") << frames.back().image;
}

} // namespace
