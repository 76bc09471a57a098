// Program start: the storage reserve of the failure path and the held standard streams.
#include "unit/program.h"

#include "os/terminal.h"

#include <new>

namespace recio {
namespace {

// Memory set aside at program start for the failure path itself: when the heap runs
// out it is given back, so that the message can still be built.
char* storage_reserve = nullptr;
void (*storage_exhausted)() = nullptr;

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

} // namespace recio
