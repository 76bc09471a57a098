// The floor for the array job: split, std::from_chars and std::to_chars each value, 15 bytes out per value.
//
// Usage: floor_array <input-file> <output-file>
//
// Reads the file in 1 MiB pieces, skips the two header counts, parses every further
// token with std::from_chars into a float (stopping where from_chars stops: forms with a
// D exponent or a bare signed exponent give their mantissa), formats it with
// std::to_chars in scientific form with 7 digits after the point, and writes it as a
// 15-byte field, seven fields and CR LF to a line. No rows, no repeat counts, no checks:
// the least work any implementation of the job has to do, measured on the same file.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool is_separator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\n' || c == '\r'; }

class Output {
public:
  explicit Output(std::FILE* f) : f_(f) { buf_.reserve(1 << 20); }
  ~Output() { flush(); }
  void value(float v) {
    char field[32];
    auto r = std::to_chars(field, field + sizeof field, v, std::chars_format::scientific, 7);
    const std::size_t n = static_cast<std::size_t>(r.ptr - field);
    buf_.append(n < 15 ? 15 - n : 0, ' ');
    buf_.append(field, n < 15 ? n : 15);
    if (++in_line_ == 7) {
      buf_ += "\r\n";
      in_line_ = 0;
    }
    if (buf_.size() >= (1 << 20)) flush();
  }
  void flush() {
    std::fwrite(buf_.data(), 1, buf_.size(), f_);
    buf_.clear();
  }

private:
  std::FILE* f_;
  std::string buf_;
  int in_line_ = 0;
};

} // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: floor_array <input-file> <output-file>\n");
    return 2;
  }
  std::FILE* in = std::fopen(argv[1], "rb");
  std::FILE* out = std::fopen(argv[2], "wb");
  if (in == nullptr || out == nullptr) {
    std::perror("floor_array");
    return 1;
  }
  long header_left = 2;
  std::vector<char> buf(1 << 20);
  std::size_t kept = 0; // bytes of a token cut by the end of the previous piece
  {
    Output sink(out);
    for (;;) {
      const std::size_t got = std::fread(buf.data() + kept, 1, buf.size() - kept, in);
      const bool last = got == 0;
      const std::size_t end = kept + got;
      std::size_t i = 0;
      std::size_t done = 0; // start of the first token not yet taken
      while (i < end) {
        while (i < end && is_separator(buf[i])) ++i;
        const std::size_t start = i;
        while (i < end && !is_separator(buf[i])) ++i;
        if (i == end && !last) {
          done = start;
          break;
        }
        done = i;
        if (i == start) break;
        if (header_left > 0) {
          --header_left;
          continue;
        }
        float v = 0.0f;
        std::from_chars(buf.data() + start, buf.data() + i, v);
        sink.value(v);
      }
      if (last) break;
      kept = end - done;
      std::memmove(buf.data(), buf.data() + done, kept);
    }
  }
  std::fclose(in);
  return std::fclose(out) == 0 ? 0 : 1;
}
