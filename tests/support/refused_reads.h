// A read for the swappable system calls that lets a few reads through, cut short, then refuses the rest.
#pragma once

#include <cerrno>
#include <cstddef>

#include <sys/types.h>
#include <unistd.h>

namespace test_support {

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
