#pragma once

#include <string_view>

namespace kestrel::text {

// The Unicode White_Space property (tab, line breaks, spaces, NBSP, the typographic spaces,
// line and paragraph separators, ideographic space; not the zero-width space).
bool is_white_space(char32_t c);

// The text without leading, trailing or both runs of White_Space. Views into `s`.
std::string_view trim_start(std::string_view s);
std::string_view trim_end(std::string_view s);
std::string_view trim(std::string_view s);

}  // namespace kestrel::text
