// Fuzz target for free-format reads from a range of a text variable: text and 8-byte real items.
//
// The last bytes of an input choose the item list and the range (first and last
// character); the other bytes are the text. The status must be 0, -1 or 59 or 64. The
// characters outside the range are poisoned for the address sanitizer, so that a look
// at any of them is reported. When the range holds no CR and no LF, the same statement
// on a file holding the range as its only record must give the same status and the same
// item contents: the two differ only in which of those characters count as blanks.
#include "fuzz_support.h"

#include <recio/recio.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RECIO_FUZZ_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define RECIO_FUZZ_ASAN 1
#endif
#ifdef RECIO_FUZZ_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

constexpr std::string_view target = "read_free_internal";
constexpr int unit = 7;

[[noreturn]] void fail(const std::string& why) { recio_fuzz::fail(target, why); }

// The file the range is written to for the comparison read.
recio_fuzz::ScratchFile scratch(target, "input.dat");

// What one item of the statement is: a text of `length` bytes, or an 8-byte real.
struct ItemKind {
  bool text;
  std::size_t length;
};

// The destinations of one statement, each in an allocation of its own so that a write
// beyond it is seen; texts start as '#' and reals as 99.0, so that kept items show.
struct Destinations {
  explicit Destinations(const std::vector<ItemKind>& kinds) {
    for (const ItemKind& k : kinds) {
      if (k.text) {
        texts.push_back(std::make_unique<char[]>(k.length));
        std::memset(texts.back().get(), '#', k.length);
        items.push_back(recio::FreeItem::text({texts.back().get(), k.length}));
      } else {
        reals.push_back(std::make_unique<double>(99.0));
        items.push_back(recio::FreeItem::real8(*reals.back()));
      }
    }
  }
  // The bytes of every destination in item order.
  std::string contents() const {
    std::string s;
    for (const recio::FreeItem& item : items)
      s.append(static_cast<const char*>(item.dest),
               item.kind == recio::FreeItem::Kind::text ? item.length : 8);
    return s;
  }
  std::vector<std::unique_ptr<char[]>> texts;
  std::vector<std::unique_ptr<double>> reals;
  std::vector<recio::FreeItem> items;
};

// A text variable whose characters outside [first, last] may not be read: with the
// address sanitizer they are poisoned. The range starts on an 8-byte boundary because
// the sanitizer can only guard the tail of an 8-byte granule precisely.
class GuardedText {
public:
  GuardedText(std::string_view text, std::size_t first, std::size_t last)
      : offset_((8 - (first - 1) % 8) % 8),
        size_((offset_ + text.size() + 8) / 8 * 8),
        buffer_(static_cast<char*>(std::aligned_alloc(8, size_))),
        text_(buffer_ + offset_, text.size()) {
    if (!text.empty()) std::memcpy(buffer_ + offset_, text.data(), text.size());
#ifdef RECIO_FUZZ_ASAN
    ASAN_POISON_MEMORY_REGION(buffer_, offset_ + first - 1);
    ASAN_POISON_MEMORY_REGION(buffer_ + offset_ + last, size_ - offset_ - last);
#else
    (void)last;
#endif
  }
  ~GuardedText() {
#ifdef RECIO_FUZZ_ASAN
    ASAN_UNPOISON_MEMORY_REGION(buffer_, size_);
#endif
    std::free(buffer_);
  }
  GuardedText(const GuardedText&) = delete;
  GuardedText& operator=(const GuardedText&) = delete;

  std::string_view text() const { return text_; }

private:
  std::size_t offset_;
  std::size_t size_;
  char* buffer_;
  std::string_view text_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider fdp(data, size);
  std::vector<ItemKind> kinds;
  const int count = fdp.ConsumeIntegralInRange<int>(0, 8);
  for (int i = 0; i < count; ++i) {
    const int kind = fdp.ConsumeIntegralInRange<int>(0, 3);
    if (kind <= 1)
      kinds.push_back({false, 8});
    else if (kind == 2)
      kinds.push_back({true, fdp.ConsumeIntegralInRange<std::size_t>(1, 64)});
    else
      kinds.push_back({true, fdp.ConsumeIntegralInRange<std::size_t>(1, 2100)});
  }
  // The range: `skip` characters before it, `span` characters long (0xFFFF: to the end).
  const auto skip = fdp.ConsumeIntegral<std::uint16_t>();
  const auto span = fdp.ConsumeIntegral<std::uint16_t>();
  const std::vector<char> bytes = fdp.ConsumeRemainingBytes<char>();
  const std::string_view text(bytes.data(), bytes.size());
  const std::size_t first = 1 + std::min<std::size_t>(skip, text.size());
  const std::size_t last = span == 0xFFFF ? text.size() : std::min(text.size(), first - 1 + span);

  Destinations internal(kinds);
  recio::IoStatus status = 12345;
  {
    const GuardedText guarded(text, first, last);
    recio::read_free_internal(guarded.text(), first, last, internal.items, &status);
  }
  if (status != 0 && status != -1 && status != 59 && status != 64)
    fail("status " + std::to_string(status) + " is not one of 0, -1, 59, 64");

  const std::string_view range = text.substr(first - 1, last + 1 - first);
  if (range.find_first_of("\r\n") != std::string_view::npos) return 0;
  Destinations file(kinds);
  recio::open_unit(unit, scratch.write(std::string(range) + "\n"), recio::OpenStatus::old);
  recio::IoStatus file_status = 12345;
  recio::read_free(unit, file.items, &file_status);
  recio::close_unit(unit);
  if (file_status != status)
    fail("status " + std::to_string(status) + " from the text, " + std::to_string(file_status) +
         " from a file holding it");
  if (internal.contents() != file.contents()) fail("the items differ between text and file");
  return 0;
}
