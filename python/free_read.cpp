// One free-format statement over a text cut into records at LF, its values as a list.
#include "free_read.h"

#include "errors.h"
#include "text.h"

#include "core/free_scan.h"
#include "unit/report.h"

#include <pybind11/numpy.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace py = pybind11;

namespace recio::python {
namespace {

// A text as the records of a file: each ends at an LF, every CR before the LF belongs to
// the line end; a last line without LF is a record, with its CRs (blanks to the scanner).
class TextRecords final : public RecordSource {
public:
  // Keeps a view, not a copy: the text must outlive this object and the records it hands out.
  explicit TextRecords(std::string_view text) noexcept : text_(text) {}
  // Hands out the next record as a view into the text. "ab\r\r\ncd" gives "ab", then "cd", then
  // end; "a\n" gives "a" and then end, with no empty record after the LF; an empty text ends at
  // once.
  SourceResult next(std::string_view& rec) override {
    // `at_` never passes the size, since an LF found lies before it and `lf + 1` is at most the
    // size; equality is therefore enough.
    if (at_ == text_.size()) return SourceResult::end;
    const std::size_t lf = text_.find('\n', at_);
    if (lf == std::string_view::npos) {
      rec = text_.substr(at_);
      at_ = text_.size();
    } else {
      rec = text_.substr(at_, lf - at_);
      at_ = lf + 1;
      while (!rec.empty() && rec.back() == '\r') rec.remove_suffix(1);
    }
    // Meeting the end does not count, so after end of file `taken_` is still the number of real
    // records, on which the record numbers in errors depend.
    ++taken_;
    return SourceResult::record;
  }
  /// Records handed out so far.
  std::uint64_t taken() const noexcept { return taken_; }

private:
  std::string_view text_;
  std::size_t at_ = 0;
  std::uint64_t taken_ = 0;
};

// Bytes set aside for an `a` item without a length; the blanks left over are dropped when its
// value is returned.
constexpr std::size_t text_value_limit = 2049;

// One item of the statement, as `kinds` names it.
struct Kind {
  char letter;            ///< d, f, i or a
  std::size_t length = 0; ///< a text item's declared length; 0: the value without trailing blanks
};

// Parses the letters into one Kind per item, in order: "d, a12i" gives d, a of length 12, and i.
// Digits count only directly after an a, so "3d" and "a 5" are refused at the digit.
std::vector<Kind> kinds_of(std::string_view kinds) {
  std::vector<Kind> out;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    const char c = kinds[i];
    if (c == ' ' || c == ',') continue;
    if (c != 'd' && c != 'f' && c != 'i' && c != 'a')
      throw py::value_error(std::string("kinds are d (8-byte real), f (4-byte real), i (integer) "
                                        "and a or aN (text, of length N), not \"") +
                            c + "\"");
    Kind k{c};
    if (c == 'a') {
      // Tells "a" from "a0": both leave the length at 0, which stands for no declared length, so a
      // written zero has to be refused.
      bool digits = false;
      while (i + 1 < kinds.size() && kinds[i + 1] >= '0' && kinds[i + 1] <= '9') {
        digits = true;
        k.length = k.length * 10 + static_cast<std::size_t>(kinds[++i] - '0');
        // Checked after each digit, so the length is at most 1000000 * 10 + 9 before the throw and
        // cannot overflow, however many digits follow.
        if (k.length > 1000000) throw py::value_error("a text item of more than 1000000 bytes");
      }
      if (digits && k.length == 0) throw py::value_error("a text item of length 0");
    }
    out.push_back(k);
  }
  return out;
}

// Scans the text into C++ storage first and makes Python values only after the whole statement has
// succeeded, so a failure raises without a partial list.
py::list read_free(py::handle text, std::string_view kinds, py::object name) {
  const bool as_bytes = PyBytes_Check(text.ptr());
  if (!as_bytes && !PyUnicode_Check(text.ptr()))
    throw py::type_error("read_free reads a str or bytes");
  // An own std::string, which `records` views during the scan; it has to live until the scan is
  // over.
  const std::string bytes = latin1_bytes(text);
  const std::vector<Kind> kind = kinds_of(kinds);
  const std::size_t n = kind.size();

  // The items' storage: a slot per number, the declared bytes of each text.
  std::vector<double> reals8(n);
  // Every vector has a slot for each item, so item k is at index k whatever its kind. The items
  // are bound to these elements, so the vectors must not be resized before the results are read.
  std::vector<float> reals4(n);
  std::vector<std::int32_t> integers(n);
  std::vector<std::string> texts(n);
  std::vector<FreeItem> items;
  items.reserve(n);
  for (std::size_t k = 0; k < n; ++k) {
    switch (kind[k].letter) {
    case 'd': items.push_back(FreeItem::real8(reals8[k])); break;
    case 'f': items.push_back(FreeItem::real4(reals4[k])); break;
    case 'i': items.push_back(FreeItem::int32(integers[k])); break;
    default:
      // The string gets its full size before the item is made from it; resizing it afterwards
      // could move the bytes the item writes to.
      texts[k].assign(kind[k].length == 0 ? text_value_limit : kind[k].length, ' ');
      items.push_back(FreeItem::text(texts[k]));
    }
  }
  // Starts all false. A plain array, because std::vector<bool> packs its bits and cannot be passed
  // as a span of bool.
  auto assigned = std::make_unique<bool[]>(n);
  TextRecords records(bytes);
  FreeResult result;
  {
    // Other Python threads may run during the scan, which works on C++ storage only. The block
    // ends before the next Python call, which needs the lock again.
    py::gil_scoped_release unlocked;
    result = scan_free(records, FreeRules{.cr_is_blank = true}, items,
                       std::span<bool>(assigned.get(), n));
  }
  const std::string shown = name.is_none() ? std::string("the text") : std::string(py::str(name));
  if (!result.ok()) {
    Stop stop;
    Place place{name, {}};
    if (result.stop == FreeStop::end_of_file) {
      stop = stop_of_free_text(result, shown);
      stop.words = describe_end(shown, records.taken());
      // The statement stood at the record it could not get: a text of one record read for too many
      // items fails at record 2.
      place.record = records.taken() + 1;
    } else {
      // The scanner may have taken further records after the one holding the value; with 5 taken
      // and 2 since the value, the error names record 3.
      const std::uint64_t record = records.taken() - result.records_since_value;
      stop = stop_of_free_text(result, shown + " record " + std::to_string(record));
      place.record = record;
    }
    raise_record_error(stop, place);
  }

  py::module_ np = py::module_::import("numpy");
  py::object float32 = np.attr("float32");
  py::list values(static_cast<py::ssize_t>(n));
  for (std::size_t k = 0; k < n; ++k) {
    // Stays None for an item the scan did not assign, so a kept value cannot be mistaken for the 0
    // or blanks in its storage.
    py::object v = py::none();
    if (assigned[k]) {
      switch (kind[k].letter) {
      case 'd': v = py::float_(reals8[k]); break;
      case 'f': v = float32(reals4[k]); break;
      case 'i': v = py::int_(integers[k]); break;
      default: {
        std::string_view t = texts[k];
        // Only without a declared length: "ab" comes back as "ab" for a, but as "ab" and three
        // blanks for a5. A value of blanks alone becomes an empty text.
        if (kind[k].length == 0)
          while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
        if (as_bytes)
          v = py::bytes(t.data(), t.size());
        else
          v = latin1_str(t);
      }
      }
    }
    // The list was made with n empty slots, so every pass must fill its own, None included.
    values[k] = v;
  }
  return values;
}

} // namespace

void add_free_read(py::module_& m) {
  m.def("read_free", &read_free, py::arg("text"), py::arg("kinds"), py::kw_only(),
        py::arg("name") = py::none(),
        R"doc(read_free(text, kinds, *, name=None) -> list

One free-format read of `text` (str or bytes; records end at LF, CRs before the
LF dropped) into the items that `kinds` names, one letter each: d an 8-byte
real (float), f a 4-byte real (numpy.float32), i a 4-byte integer (int), a a
text (the value without its trailing blanks) or aN a text of N characters (the
value cut or blank-padded to N, as a text item of that length receives it).
Blanks and commas between the letters are ignored. Texts are str for a str
and bytes for a bytes text.

The values are read by the batch set's rules for records of files: blanks,
commas and record ends separate them; "3*2.0" repeats, "3*" repeats a null
value; "1.5-3" and "1.0D+00" are numbers; T and F give -1.0 and 0.0 to reals;
a "/" ends the read. An item that keeps its value (a null value, the items
after a "/") is None.

Raises RecordError with message_number 24 when the text ends before every item
is served (reason "end_of_file"), 59 for a malformed value and 64 for a number
that cannot be converted, with the words and the record of the value; `name`
names the text in the words and is the error's filename.)doc");
}

} // namespace recio::python
