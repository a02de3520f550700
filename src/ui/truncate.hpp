#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrel::ui {

// The text cut to at most `n` characters (Unicode scalar values); a cut text ends in "…",
// which counts as one of the `n`.
std::string truncate(std::string_view text, std::size_t n);

// The text cut to at most `columns` terminal columns as drawn (wide characters count two),
// whole grapheme clusters only; a cut text ends in "…", which takes one of the columns.
std::string truncate_columns(std::string_view text, std::size_t columns);

}  // namespace kestrel::ui
