/*
 * Classifies a scalar by its Unicode general category from utf8proc: every letter and number
 * category counts as alphanumeric, while marks, punctuation and symbols do not.
 */
#include "platform/text/categories.hpp"

#include <utf8proc.h>

namespace kestrel::text {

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

}  // namespace kestrel::text
