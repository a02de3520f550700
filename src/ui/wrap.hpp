#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrel::ui {

// Greedy word wrap by display width. Words end after each blank and keep it, so trailing
// blanks stay at the ends of lines; a word wider than the whole width is broken between
// characters. Every line holds at least one character, even one wider than the width, so the
// wrap always ends. A width of 0 or an empty text gives the text as its only line.
std::vector<std::string> wrap_str(std::string_view text, std::size_t width);

}  // namespace kestrel::ui
