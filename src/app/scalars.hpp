#pragma once

#include <string>
#include <string_view>

namespace kestrel::app {

// The text as a sequence of Unicode scalar values; an invalid byte reads as U+FFFD.
std::u32string to_scalars(std::string_view text);

// Unicode letters (L*) and numbers (N*): what counts as alphanumeric for word starts.
bool is_alphanumeric(char32_t c);

}  // namespace kestrel::app
