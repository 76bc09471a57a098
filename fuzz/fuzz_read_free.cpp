// Fuzz target for free-format read statements on a file unit: text and 8-byte real items.
//
// The last bytes of an input choose the statement's item list (text items of several
// lengths, 8-byte reals) and whether the file starts with a run of blanks long enough to
// carry a record across the end of the unit's input buffer; the other bytes are the
// file. The file is read with the same statement, a status asked for, until end of file.
// Every status must be 0, -1 or a message of free-format input (59, 64); every statement
// must end just after a record it used, later than the one before; and a unit at its
// end must meet end of file again.
#include <recio/recio.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int unit = 7;
constexpr int statement_limit = 10'000;
constexpr std::size_t long_record = 256 * 1024;

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "read_free: %s\n", why.c_str());
  std::abort();
}

// The file each input is written to: one per process, in a private directory under
// TMPDIR (else /dev/shm, else /tmp), removed when the process ends normally.
class ScratchFile {
public:
  ScratchFile() {
    // A memory file system writes and truncates the file far faster than a disk.
    const char* base = std::getenv("TMPDIR");
    if (base == nullptr || *base == '\0') base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string dir = std::string(base) + "/recio-fuzz-XXXXXX";
    if (mkdtemp(dir.data()) == nullptr) fail("cannot create a scratch directory");
    dir_ = dir;
    path_ = dir + "/input.dat";
  }
  ~ScratchFile() {
    unlink(path_.c_str());
    rmdir(dir_.c_str());
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  const std::string& write(std::string_view bytes) const {
    const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) fail("cannot write the scratch file");
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd, bytes.data(), bytes.size());
      if (n <= 0) fail("cannot write the scratch file");
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    close(fd);
    return path_;
  }

private:
  std::string dir_;
  std::string path_;
};

const ScratchFile& scratch() {
  static const ScratchFile file;
  return file;
}

// Offsets just after each record of `bytes`: after its LF, or the end of a last line
// without one.
std::vector<std::uint64_t> record_ends(std::string_view bytes) {
  std::vector<std::uint64_t> ends;
  for (std::size_t lf = bytes.find('\n'); lf != std::string_view::npos; lf = bytes.find('\n', lf + 1))
    ends.push_back(lf + 1);
  if (!bytes.empty() && bytes.back() != '\n') ends.push_back(bytes.size());
  return ends;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider fdp(data, size);
  std::size_t padding = 0;
  // Rare: such a file costs a thousand times more than a small one.
  if (fdp.ConsumeIntegral<std::uint8_t>() == 0xFF)
    padding = long_record - 8 + fdp.ConsumeIntegralInRange<std::size_t>(0, 15);

  // Each destination has an allocation of its own, so that a write beyond it is seen.
  std::vector<std::unique_ptr<char[]>> texts;
  std::vector<std::unique_ptr<double>> reals;
  std::vector<recio::FreeItem> items;
  const int count = fdp.ConsumeIntegralInRange<int>(0, 8);
  for (int i = 0; i < count; ++i) {
    const int kind = fdp.ConsumeIntegralInRange<int>(0, 3);
    if (kind <= 1) {
      reals.push_back(std::make_unique<double>(99.0));
      items.push_back(recio::FreeItem::real8(*reals.back()));
      continue;
    }
    const std::size_t length = kind == 2 ? fdp.ConsumeIntegralInRange<std::size_t>(1, 64)
                                         : fdp.ConsumeIntegralInRange<std::size_t>(1, 2100);
    texts.push_back(std::make_unique<char[]>(length));
    items.push_back(recio::FreeItem::text({texts.back().get(), length}));
  }
  std::string bytes(padding, ' ');
  const std::vector<char> rest = fdp.ConsumeRemainingBytes<char>();
  bytes.append(rest.begin(), rest.end());
  const std::vector<std::uint64_t> ends = record_ends(bytes);

  recio::open_unit(unit, scratch().write(bytes), recio::OpenStatus::old);
  std::uint64_t last_end = 0;
  for (int n = 0; n < statement_limit; ++n) {
    recio::IoStatus status = 12345;
    recio::read_free(unit, items, &status);
    const std::uint64_t position = recio::unit_position(unit);
    if (status == -1) {
      if (position != bytes.size()) fail("end of file before the end of the file");
      recio::read_free(unit, items, &status);
      if (status != -1) fail("a unit at its end gave status " + std::to_string(status));
      break;
    }
    if (status != 0 && status != 59 && status != 64)
      fail("status " + std::to_string(status) + " is not one of 0, -1, 59, 64");
    // A statement takes at least one record and stops just after the last one it used.
    if (!std::binary_search(ends.begin(), ends.end(), position) || position <= last_end)
      fail("statement " + std::to_string(n + 1) + " ended at offset " + std::to_string(position) +
           ", after " + std::to_string(last_end));
    last_end = position;
  }
  recio::close_unit(unit);
  return 0;
}
