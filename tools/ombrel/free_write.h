// Free-format writing of one text item or one 8-byte real, as the face-flow tool uses it.
#pragma once

#include <span>

/// One free-format record statement with a text item: the text in pieces of 79
/// characters, each written as a record of a blank and the piece (trailing blanks kept).
void write_free(int unit, std::span<const char> text);

/// One free-format record statement with an 8-byte real: its 24-character field.
void write_free(int unit, double value);
