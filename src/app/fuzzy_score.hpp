#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrel::app {

// How well `needle` (what was typed) matches `haystack` as a left-to-right subsequence, both
// lowercased; none when it does not match. Matches at the start of a word score 6, others 1;
// each further match adjacent to the previous one adds a growing run bonus (2, 4, 6, ...); the
// haystack's length in characters, divided by 4, is taken off. An empty needle scores 0.
std::optional<std::int32_t> fuzzy_score(std::string_view needle, std::string_view haystack);

// The same score with the needle lowercased once, for scoring many candidates.
class FuzzyMatcher {
 public:
  explicit FuzzyMatcher(std::string_view needle);
  std::optional<std::int32_t> score(std::string_view haystack) const;

 private:
  std::u32string needle_;  // lowercased
  std::string ascii_needle_;  // the same, when every character of it is ASCII
  bool ascii_ = false;
};

}  // namespace kestrel::app
