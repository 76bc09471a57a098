// Where in a program a statement stands: the place a console-set diagnostic names.
#pragma once

namespace recio::console_set {

/// Where in the tool a statement stands, for the location line of a diagnostic. Filled
/// in at the call by the default argument `Where::current()`.
class Where {
public:
  static constexpr Where current(const char* file = __builtin_FILE(),
                                 const char* function = __builtin_FUNCTION(),
                                 unsigned line = __builtin_LINE()) noexcept {
    return Where(file, function, line);
  }
  constexpr const char* file_name() const noexcept { return file_; }
  constexpr const char* function_name() const noexcept { return function_; }
  constexpr unsigned line() const noexcept { return line_; }

private:
  constexpr Where(const char* file, const char* function, unsigned line) noexcept
      : file_(file), function_(function), line_(line) {}
  const char* file_;
  const char* function_;
  unsigned line_;
};

} // namespace recio::console_set
