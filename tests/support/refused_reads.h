// Reads for the swappable system calls: one that counts them, one that lets a few through, cut short, then refuses the rest.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstddef>

#include <sys/types.h>
#include <unistd.h>

namespace test_support {

/// The reads counted_read let through since these were set to 0, and the largest count
/// asked for by any of them after the first (the first fills an empty buffer).
inline int reads_seen = 0;
inline std::size_t largest_later_read = 0;

/// Lets every read through, counting them.
inline ssize_t counted_read(int fd, void* buf, size_t count) {
  if (reads_seen++ > 0) largest_later_read = std::max(largest_later_read, count);
  return ::read(fd, buf, count);
}

/// How many more reads refuse_later_reads lets through.
inline int reads_allowed = 0;
/// The most bytes each read let through may return; 0: as many as asked for.
inline std::size_t short_read_limit = 0;

/// Lets `reads_allowed` reads through, each cut to `short_read_limit` bytes when that is
/// set, then refuses every read with EIO.
inline ssize_t refuse_later_reads(int fd, void* buf, size_t count) {
  if (reads_allowed-- <= 0) {
    errno = EIO;
    return -1;
  }
  if (short_read_limit != 0 && count > short_read_limit) count = short_read_limit;
  return ::read(fd, buf, count);
}

} // namespace test_support
