// The items of write statements made from Python values: numbers, bools, texts, numpy arrays.
#pragma once

#include "recio/items.h"

#include <pybind11/pybind11.h>

#include <cstddef>
#include <deque>
#include <span>
#include <string>
#include <vector>

namespace recio::python {

/// The write statements of one call and their items, made while the interpreter lock is
/// held and read without it. An item that is a 4-byte real of a numpy array is read in
/// place (a statement of `reals`); any other becomes an OutItem.
class Statements {
public:
  /// `values` as write statements: an array of two or more dimensions with `by_rows`,
  /// one statement per row of its last axis; any other value one statement. A sequence
  /// (list, tuple, array) stands for its elements in order, nested ones for theirs; a
  /// lone number, bool, str or bytes is one item. Raises TypeError for a value of no
  /// item kind, OverflowError for an integer beyond 8 bytes, UnicodeEncodeError for a
  /// character above U+00FF.
  Statements(pybind11::handle values, bool by_rows);

  struct Statement {
    std::span<const float> reals;   ///< the items, when they are 4-byte reals of an array
    std::span<const OutItem> items; ///< otherwise
    bool of_reals = false;
  };
  std::size_t size() const noexcept { return ranges_.size(); }
  Statement operator[](std::size_t k) const noexcept;
  /// Items in all statements.
  std::size_t item_count() const noexcept { return item_count_; }
  /// Whether every text item holds bytes below 0x80 only.
  bool ascii() const noexcept { return ascii_; }

private:
  struct Range {
    const float* reals; ///< null for a range of items_
    std::size_t begin;  ///< first of items_
    std::size_t count;
  };
  void add_array(pybind11::handle array, bool by_rows);
  void add_value(pybind11::handle value);
  void add_array_items(pybind11::handle array);
  void add_text(pybind11::handle text);

  std::vector<pybind11::object> arrays_; ///< arrays whose data the statements read
  std::deque<std::string> texts_;        ///< the bytes of text items
  std::vector<OutItem> items_;
  std::vector<Range> ranges_;
  std::size_t item_count_ = 0;
  bool ascii_ = true;
};

/// Takes the numpy types the conversions tell values by; called when the module loads.
void load_numpy_types();

} // namespace recio::python
