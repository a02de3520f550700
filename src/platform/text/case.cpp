#include "platform/text/case.hpp"

#include <utf8proc.h>

#include <vector>

#include "platform/text/utf8.hpp"

namespace kestrel::text {
namespace {

constexpr char32_t capital_sigma = U'\u03A3';
constexpr char32_t small_final_sigma = U'\u03C2';
constexpr char32_t capital_i_with_dot = U'\u0130';

std::vector<char32_t> scalars_of(std::string_view s) {
  std::vector<char32_t> out;
  out.reserve(s.size());
  for (std::size_t pos = 0; pos < s.size();) {
    const Decoded d = decode(s, pos);
    out.push_back(d.scalar);
    pos += d.length;
  }
  return out;
}

utf8proc_category_t category(char32_t c) { return utf8proc_category(static_cast<utf8proc_int32_t>(c)); }

bool is_cased(char32_t c) {
  const auto cat = category(c);
  return cat == UTF8PROC_CATEGORY_LU || cat == UTF8PROC_CATEGORY_LL || cat == UTF8PROC_CATEGORY_LT;
}

// Case_Ignorable: marks, format characters, modifiers, and the word-internal punctuation that
// may sit inside a word ("can't", "e.g.").
bool is_case_ignorable(char32_t c) {
  switch (category(c)) {
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_SK:
      return true;
    default:
      break;
  }
  switch (c) {
    case U'\'': case U'.': case U':': case U'^': case U'`': case U'\u00B7': case U'\u0387':
    case U'\u055F': case U'\u05F4': case U'\u2018': case U'\u2019': case U'\u2024': case U'\u2027':
    case U'\uFE13': case U'\uFE52': case U'\uFE55': case U'\uFF07': case U'\uFF0E': case U'\uFF1A':
      return true;
    default:
      return false;
  }
}

// A capital sigma ends a word when a cased letter comes before it and none after it, looking
// past case-ignorable characters both ways.
bool ends_word(const std::vector<char32_t>& cps, std::size_t i) {
  bool cased_before = false;
  for (std::size_t j = i; j-- > 0;) {
    if (is_case_ignorable(cps[j])) continue;
    cased_before = is_cased(cps[j]);
    break;
  }
  if (!cased_before) return false;
  for (std::size_t j = i + 1; j < cps.size(); ++j) {
    if (is_case_ignorable(cps[j])) continue;
    return !is_cased(cps[j]);
  }
  return true;
}

// Full case folding lists exactly the scalars whose full case mapping takes several scalars,
// so a multi-scalar folding of a character that is not already capital gives its full
// upper-case form scalar by scalar. (The two capitals with such foldings, U+0130 and U+1E9E,
// stay as they are.)
bool append_full_upper(std::string& out, char32_t c) {
  if (category(c) == UTF8PROC_CATEGORY_LU) return false;
  utf8proc_int32_t folded[4];
  int boundclass = 0;
  const auto n = utf8proc_decompose_char(static_cast<utf8proc_int32_t>(c), folded, 4, UTF8PROC_CASEFOLD, &boundclass);
  if (n < 2 || n > 4) return false;
  for (utf8proc_ssize_t k = 0; k < n; ++k)
    append_utf8(out, static_cast<char32_t>(utf8proc_toupper(folded[k])));
  return true;
}

}  // namespace

std::string to_lower(std::string_view s) {
  const std::vector<char32_t> cps = scalars_of(s);
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < cps.size(); ++i) {
    const char32_t c = cps[i];
    if (c < 0x80) {
      out.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c));
    } else if (c == capital_i_with_dot) {
      out += "i\u0307";
    } else if (c == capital_sigma && ends_word(cps, i)) {
      append_utf8(out, small_final_sigma);
    } else {
      append_utf8(out, static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(c))));
    }
  }
  return out;
}

std::string to_upper(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t pos = 0; pos < s.size();) {
    const Decoded d = decode(s, pos);
    pos += d.length;
    const char32_t c = d.scalar;
    if (c < 0x80) {
      out.push_back(static_cast<char>(c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c));
    } else if (!append_full_upper(out, c)) {
      append_utf8(out, static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(c))));
    }
  }
  return out;
}

}  // namespace kestrel::text
