// Token grammar: the general reader of a cut value token, which decides every token.
#pragma once

#include "core/number_scan.h"

#include <string_view>

namespace recio::scan {

/// scan_real8 of a token the faster stages have declined: logical constants, words,
/// the number grammar with its lexical and conversion faults, and the exact conversion.
Real8Scan real8_grammar(std::string_view token) noexcept;

/// scan_real4 of a token the faster stages have declined: words, the number grammar
/// with its faults, the first 10 significant digits and the exact conversion.
Real4Scan real4_grammar(std::string_view token) noexcept;

} // namespace recio::scan
