#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrel::ui {

// The text cut to at most `n` characters (Unicode scalar values); a cut text ends in "…",
// which counts as one of the `n`.
std::string truncate(std::string_view text, std::size_t n);

}  // namespace kestrel::ui
