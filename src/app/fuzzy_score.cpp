#include "app/fuzzy_score.hpp"

#include <algorithm>
#include <limits>

#include "platform/text/categories.hpp"
#include "platform/text/utf8.hpp"
#include "platform/text/case.hpp"

namespace kestrel::app {
namespace {

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool ascii_alnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The walk over already lowercased sequences. `Lower` maps a haystack element to its lowercase
// form, which lets ASCII haystacks be lowered on the fly without a copy.
template <class Char, class Lower, class IsAlnum>
std::optional<std::int32_t> score_lowered(std::basic_string_view<Char> needle,
                                          std::basic_string_view<Char> haystack, Lower lower,
                                          IsAlnum is_alnum) {
  if (needle.empty()) return 0;
  std::int64_t sum = 0;
  std::size_t matched = 0;
  std::size_t previous = 0;  // haystack index of the previous match
  std::int64_t run = 0;      // adjacent matches already made in the current run
  for (std::size_t i = 0; i < haystack.size() && matched < needle.size(); ++i) {
    if (lower(haystack[i]) != needle[matched]) continue;
    sum += (i == 0 || !is_alnum(haystack[i - 1])) ? 6 : 1;
    if (matched > 0 && previous + 1 == i) {
      sum += 2 + 2 * run;
      ++run;
    } else {
      run = 0;
    }
    previous = i;
    ++matched;
  }
  if (matched < needle.size()) return std::nullopt;
  sum -= static_cast<std::int64_t>(haystack.size() / 4);
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      sum, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

FuzzyMatcher::FuzzyMatcher(std::string_view needle)
    : needle_(text::to_scalars(text::to_lower(needle))) {
  ascii_ = std::all_of(needle_.begin(), needle_.end(), [](char32_t c) { return c < 0x80; });
  if (ascii_) ascii_needle_.assign(needle_.begin(), needle_.end());
}

std::optional<std::int32_t> FuzzyMatcher::score(std::string_view haystack) const {
  if (needle_.empty()) return 0;
  // ASCII lowercases to ASCII, character for character, so both can be compared as bytes.
  if (ascii_ && is_ascii(haystack)) {
    return score_lowered<char>(ascii_needle_, haystack, ascii_lower, ascii_alnum);
  }
  const std::u32string lowered = text::to_scalars(text::to_lower(haystack));
  return score_lowered<char32_t>(needle_, lowered, [](char32_t c) { return c; },
                                 text::is_alphanumeric);
}

std::optional<std::int32_t> fuzzy_score(std::string_view needle, std::string_view haystack) {
  return FuzzyMatcher(needle).score(haystack);
}

}  // namespace kestrel::app
