// The floor for the listing job: the echo ombrel makes, std::from_chars of columns 56 to 75, two means.
//
// Usage: floor_listing <front-listing> <right-listing> <report-file>
//
// One pass over each listing, read in 64 KiB pieces and cut at LF (a CR before the LF is
// dropped). The front listing's first line is its header; every further line is an
// output time, so N is its line count less one (blank lines are not passed over). The
// right listing's header is skipped and its next N lines are used. Every line used,
// the front header included, is echoed on standard output exactly as ombrel echoes it:
// the line blank-filled or cut to 400 characters and written as six records of a blank
// followed by 79, 79, 79, 79, 79 and 5 characters, each ended by LF (412 bytes per
// line). The value is characters 56 to 75 with the leading blanks skipped, converted
// with std::from_chars and added to a double. The report gets each mean, sum / N, from
// std::to_chars with 15 significant digits, right-justified in 24 columns, ended by
// CR LF. No counting pass, no rewind, no stored values, no record or value checks
// beyond a conversion that fails (exit status 1): the least work any implementation of
// the job does, measured on the same files.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

constexpr std::size_t line_length = 400; // the tool's line buffer
constexpr std::size_t piece = 64 * 1024; // larger pieces cost more page faults than they save

// Lines of a file, read in pieces; a line longer than the piece grows the buffer.
class Lines {
public:
  explicit Lines(std::FILE* f) : f_(f), buf_(piece) {}

  bool next(std::string_view& line) {
    for (;;) {
      const void* lf = std::memchr(buf_.data() + begin_, '\n', end_ - begin_);
      if (lf != nullptr) {
        const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(lf) - buf_.data());
        line = trimmed(begin_, at);
        begin_ = at + 1;
        return true;
      }
      if (eof_) {
        if (begin_ == end_) return false;
        line = trimmed(begin_, end_);
        begin_ = end_;
        return true;
      }
      refill();
    }
  }

private:
  std::string_view trimmed(std::size_t from, std::size_t to) const {
    if (to > from && buf_[to - 1] == '\r') --to;
    return {buf_.data() + from, to - from};
  }
  void refill() {
    std::memmove(buf_.data(), buf_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
    if (end_ == buf_.size()) buf_.resize(2 * buf_.size());
    const std::size_t got = std::fread(buf_.data() + end_, 1, buf_.size() - end_, f_);
    end_ += got;
    if (got == 0) eof_ = true;
  }

  std::FILE* f_;
  std::vector<char> buf_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool eof_ = false;
};

// Standard output, collected in 64 KiB pieces. Each echo starts as a copy of the echo of
// a blank line (six records of blanks with their line ends in place); the line's text is
// then copied over the blanks, 79 characters to a record.
class Echo {
public:
  Echo() : buf_(piece), blank_(echo_bytes, ' ') {
    for (std::size_t r = 1; r <= records; ++r) blank_[std::min(r * 81, echo_bytes) - 1] = '\n';
  }
  ~Echo() { flush(); }

  void line(std::string_view text) {
    if (size_ + echo_bytes > buf_.size()) flush();
    char* const out = buf_.data() + size_;
    std::memcpy(out, blank_.data(), echo_bytes);
    const std::size_t n = std::min(text.size(), line_length);
    for (std::size_t at = 0; at < n; at += 79)
      std::memcpy(out + at / 79 * 81 + 1, text.data() + at, std::min<std::size_t>(79, n - at));
    size_ += echo_bytes;
  }
  void flush() {
    std::fwrite(buf_.data(), 1, size_, stdout);
    size_ = 0;
  }

private:
  static constexpr std::size_t records = 6;
  static constexpr std::size_t echo_bytes = 5 * 81 + 7; // five records of 80, one of 6
  std::vector<char> buf_;
  std::size_t size_ = 0;
  std::string blank_;
};

// Characters 56 to 75 of a line, leading blanks skipped, as a double; false if no number is there.
bool flow_value(std::string_view line, double& value) {
  std::size_t first = 55;
  const std::size_t last = std::min<std::size_t>(75, line.size());
  while (first < last && line[first] == ' ') ++first;
  if (first >= last) return false;
  const auto r = std::from_chars(line.data() + first, line.data() + last, value);
  return r.ec == std::errc();
}

void put_mean(std::string& report, double sum, long n) {
  const double mean = sum / static_cast<double>(n);
  char text[64];
  const auto r = std::to_chars(text, text + sizeof text, mean, std::chars_format::general, 15);
  const std::size_t len = static_cast<std::size_t>(r.ptr - text);
  report.append(len < 24 ? 24 - len : 0, ' ');
  report.append(text, len);
  report += "\r\n";
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: floor_listing <front-listing> <right-listing> <report-file>\n");
    return 2;
  }
  std::FILE* front = std::fopen(argv[1], "rb");
  std::FILE* right = std::fopen(argv[2], "rb");
  if (front == nullptr || right == nullptr) {
    std::perror("floor_listing");
    return 1;
  }
  long bad = 0;
  long n = 0;
  double front_sum = 0.0;
  double right_sum = 0.0;
  {
    Echo echo;
    Lines lines(front);
    std::string_view line;
    if (lines.next(line)) echo.line(line);
    while (lines.next(line)) {
      echo.line(line);
      double v = 0.0;
      if (!flow_value(line, v)) ++bad;
      front_sum += v;
      ++n;
    }
    Lines right_lines(right);
    right_lines.next(line);
    for (long i = 0; i < n && right_lines.next(line); ++i) {
      echo.line(line);
      double v = 0.0;
      if (!flow_value(line, v)) ++bad;
      right_sum += v;
    }
  }
  std::fclose(front);
  std::fclose(right);
  std::string report;
  put_mean(report, front_sum, n);
  put_mean(report, right_sum, n);
  std::FILE* out = std::fopen(argv[3], "wb");
  if (out == nullptr || std::fwrite(report.data(), 1, report.size(), out) != report.size() ||
      std::fclose(out) != 0 || std::fflush(stdout) != 0) {
    std::perror("floor_listing");
    return 1;
  }
  if (bad > 0) {
    std::fprintf(stderr, "floor_listing: %ld lines without a number in characters 56 to 75\n", bad);
    return 1;
  }
  return 0;
}
