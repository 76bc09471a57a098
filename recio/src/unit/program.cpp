// Program start: the storage reserve of the failure path and the held standard streams.
#include "unit/program.h"

#include "os/terminal.h"

#include <cstdlib>
#include <new>

namespace recio {
namespace {

// Memory set aside at program start for the failure path itself: when the heap runs
// out it is given back, so that the message can still be built.
char* storage_reserve = nullptr;
void (*storage_exhausted)() = nullptr;
std::uint64_t refused_request = 0;

void give_back_reserve() {
  delete[] storage_reserve;
  storage_reserve = nullptr;
  storage_exhausted();
}

} // namespace

void start_program(void (*out_of_storage)()) noexcept {
  if (storage_reserve == nullptr) storage_reserve = new (std::nothrow) char[64 * 1024];
  storage_exhausted = out_of_storage;
  std::set_new_handler(give_back_reserve);
  for (int fd = 0; fd <= 2; ++fd) occupy_closed_stream(fd);
  refuse_writes_past_file_size_limit();
}

std::uint64_t refused_storage_request() noexcept { return refused_request; }

} // namespace recio

// The program's allocations, as the C++ run-time makes them, with the size of one that
// cannot be satisfied kept for the words of the failure it ends in. A sanitizer build
// keeps the sanitizer's own allocator, which reports such a failure itself.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define RECIO_SIZES_REFUSED_STORAGE 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || \
    __has_feature(thread_sanitizer)
#define RECIO_SIZES_REFUSED_STORAGE 0
#endif
#endif
#ifndef RECIO_SIZES_REFUSED_STORAGE
#define RECIO_SIZES_REFUSED_STORAGE 1
#endif

#if RECIO_SIZES_REFUSED_STORAGE
void* operator new(std::size_t size) {
  if (size == 0) size = 1;
  for (;;) {
    if (void* p = std::malloc(size)) return p;
    recio::refused_request = size;
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif
