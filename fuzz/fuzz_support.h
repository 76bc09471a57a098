// Shared by the fuzz targets that read files: failure reports, the scratch file, long leads, record ends.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace recio_fuzz {

/// Bytes of a unit's input buffer: a file that starts with about this many bytes makes
/// the records and items after them cross the buffer's end.
inline constexpr std::size_t input_buffer_size = 256 * 1024;

/// Writes "<target>: <why>" on standard error and aborts, so that the fuzzer keeps the
/// input as a crash and a replay ends with the signal.
[[noreturn]] inline void fail(std::string_view target, const std::string& why) {
  std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(target.size()), target.data(), why.c_str());
  std::abort();
}

/// The file the inputs of one process are written to, named `file_name` in a private
/// directory under TMPDIR (else /dev/shm, else /tmp). The directory is made at the first
/// write; it and the file are removed when the object goes, that is when the process ends
/// normally. A directory or file that cannot be made is a failure of `target`.
class ScratchFile {
public:
  ScratchFile(std::string_view target, std::string_view file_name)
      : target_(target), file_name_(file_name) {}
  ~ScratchFile() {
    if (dir_.empty()) return;
    unlink(path_.c_str());
    rmdir(dir_.c_str());
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  /// Replaces the file's content with `bytes`; returns the file's path.
  const std::string& write(std::string_view bytes) {
    if (dir_.empty()) make_dir();
    const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) fail(target_, "cannot write the scratch file");
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd, bytes.data(), bytes.size());
      if (n <= 0) fail(target_, "cannot write the scratch file");
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    close(fd);
    return path_;
  }

private:
  void make_dir() {
    // A memory file system writes and truncates the file far faster than a disk.
    const char* base = std::getenv("TMPDIR");
    if (base == nullptr || *base == '\0')
      base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string dir = std::string(base) + "/recio-fuzz-XXXXXX";
    if (mkdtemp(dir.data()) == nullptr) fail(target_, "cannot create a scratch directory");
    dir_ = dir;
    path_ = dir + "/" + file_name_;
  }

  std::string target_;
  std::string file_name_;
  std::string dir_; ///< empty until the first write
  std::string path_;
};

/// Consumes the input's first byte and, when it is 0xFF, one more: the length of a run of
/// bytes to put before the file so that it reaches just past the input buffer (from
/// input_buffer_size - 8 to input_buffer_size + 7), else 0. Rare on purpose: such a file
/// costs a thousand times more than a small one.
inline std::size_t consume_long_lead(FuzzedDataProvider& fdp) {
  if (fdp.ConsumeIntegral<std::uint8_t>() != 0xFF) return 0;
  return input_buffer_size - 8 + fdp.ConsumeIntegralInRange<std::size_t>(0, 15);
}

/// Offsets just after each record of `bytes`: after its LF, or the end of a last line
/// without one.
inline std::vector<std::uint64_t> record_ends(std::string_view bytes) {
  std::vector<std::uint64_t> ends;
  for (std::size_t lf = bytes.find('\n'); lf != std::string_view::npos;
       lf = bytes.find('\n', lf + 1))
    ends.push_back(lf + 1);
  if (!bytes.empty() && bytes.back() != '\n') ends.push_back(bytes.size());
  return ends;
}

/// Checks where statement `statement` (counted from 1) of a run over one file ended: a
/// statement takes at least one record and stops just after the last one it used, so
/// `position` must be one of `ends` and later than `last_end`, where the statement before
/// it ended. Then `last_end` becomes `position`. Anything else is a failure of `target`.
inline void check_statement_end(std::string_view target, const std::vector<std::uint64_t>& ends,
                                int statement, std::uint64_t position, std::uint64_t& last_end) {
  if (!std::binary_search(ends.begin(), ends.end(), position) || position <= last_end)
    fail(target, "statement " + std::to_string(statement) + " ended at offset " +
                     std::to_string(position) + ", after " + std::to_string(last_end));
  last_end = position;
}

} // namespace recio_fuzz
