#pragma once

#include <string>
#include <string_view>

namespace kestrel::text {

// Full Unicode lower-casing, independent of language: the simple mappings, U+0130 to "i̇", and
// capital sigma to final sigma at the end of a word. Invalid bytes become U+FFFD.
std::string to_lower(std::string_view s);

// Full Unicode upper-casing, independent of language: "ß" becomes "SS", "ﬁ" becomes "FI",
// "ᾳ" becomes "ΑΙ". Invalid bytes become U+FFFD.
std::string to_upper(std::string_view s);

}  // namespace kestrel::text
