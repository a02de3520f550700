/*
 * Converts UTF-8 text to Unicode code points, and classifies code points by their general category
 * through utf8proc.
 */
#include "app/scalars.hpp"

#include <utf8proc.h>

#include "platform/text/utf8.hpp"

namespace kestrel::app {

std::u32string to_scalars(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const text::Decoded d = text::decode(text, pos);
    out.push_back(d.scalar);
    // A decoded length of zero still advances one byte, so the loop always moves forward and ends.
    pos += d.length == 0 ? 1 : d.length;
  }
  return out;
}

bool is_alphanumeric(char32_t c) {
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO: return true;
    default: return false;
  }
}

}  // namespace kestrel::app
