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

// The start of the text that a cut to `columns` columns draws, and one cluster more when there
// is more, each cluster counted as one column at least: what to make terminal-safe and cut when
// the text may be long, so that the work done follows the row rather than the text.
std::string_view leading_columns(std::string_view text, std::size_t columns);

// The line feeds of a text shown on one row (a reply's quote, a pasted text in the composer) as
// "↵": one column each, as the replacement character they would otherwise be drawn as.
std::string with_line_break_marks(std::string_view text);

}  // namespace kestrel::ui
