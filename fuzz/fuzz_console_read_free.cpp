// Fuzz target for free-format reads of the console convention set: 4-byte integer and real items.
//
// The last bytes of an input choose the item list (integers and reals, or a run of reals
// passed as an array section); the other bytes are the file. The file is read with the
// same statement, end of file and bad values handed back, until end of file. Each outcome
// must be ok, end or error (nothing may end the run); every statement must take at least
// one record and stop just after a record it used.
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

namespace io = recio::console_set;

constexpr int unit = 20;
constexpr int statement_limit = 10'000;
constexpr io::Handles handle_all{.end = true, .error = true};

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "console read_free: %s\n", why.c_str());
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
  const bool section = fdp.ConsumeBool();
  const int count = fdp.ConsumeIntegralInRange<int>(0, 8);
  // Each destination has an allocation of its own, so that a write beyond it is seen.
  std::vector<std::unique_ptr<std::int32_t>> integers;
  std::vector<std::unique_ptr<float>> reals;
  std::vector<recio::FreeItem> items;
  std::unique_ptr<float[]> run;
  if (section) {
    run = std::make_unique<float[]>(static_cast<std::size_t>(count));
  } else {
    for (int i = 0; i < count; ++i) {
      if (fdp.ConsumeBool()) {
        integers.push_back(std::make_unique<std::int32_t>(-7));
        items.push_back(recio::FreeItem::int32(*integers.back()));
      } else {
        reals.push_back(std::make_unique<float>(-7.0F));
        items.push_back(recio::FreeItem::real4(*reals.back()));
      }
    }
  }
  const std::vector<char> rest = fdp.ConsumeRemainingBytes<char>();
  const std::string_view bytes(rest.data(), rest.size());
  const std::vector<std::uint64_t> ends = record_ends(bytes);

  if (io::open_unit(unit, scratch().write(bytes), recio::OpenStatus::old, handle_all) != io::IoOutcome::ok)
    fail("the scratch file did not open");
  std::uint64_t last_end = 0;
  for (int n = 0; n < statement_limit; ++n) {
    const io::IoOutcome outcome =
        section ? io::read_free(unit, std::span<float>(run.get(), static_cast<std::size_t>(count)), handle_all)
                : io::read_free(unit, items, handle_all);
    const std::uint64_t position = recio::unit_position(unit);
    if (outcome == io::IoOutcome::end) {
      if (position != bytes.size()) fail("end of file before the end of the file");
      if (io::read_free(unit, items, handle_all) != io::IoOutcome::end)
        fail("a unit at its end did not meet end of file again");
      break;
    }
    if (outcome != io::IoOutcome::ok && outcome != io::IoOutcome::error)
      fail("outcome " + std::to_string(static_cast<int>(outcome)));
    if (!std::binary_search(ends.begin(), ends.end(), position) || position <= last_end)
      fail("statement " + std::to_string(n + 1) + " ended at offset " + std::to_string(position) +
           ", after " + std::to_string(last_end));
    last_end = position;
  }
  io::close_unit(unit);
  return 0;
}
