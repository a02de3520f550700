#include "app/fuzzy_score.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kestrel::app {
namespace {

TEST(FuzzyScore, ScoresWordStartsRunsAndLength) {
  struct Case {
    const char* name;
    std::string needle;
    std::string haystack;
    std::optional<std::int32_t> score;
  };
  const Case cases[] = {
      {"a prefix run", "gen", "general", 13},      // 6 + (1+2) + (1+4) - 7/4
      {"two word starts", "dm", "Direct Messages", 9},
      {"start after a dash", "ab", "a-b", 12},
      {"inside a word", "abc", "xabc", 8},
      {"gaps break the run", "gnrl", "general", 8},
      {"a long haystack goes negative", "z", std::string(99, 'a') + "z", -24},
      {"the run bonus keeps growing", "abcd", "abcd", 20},  // 6 + 3 + 5 + 7 - 1
      {"empty needle on empty haystack", "", "", 0},
      {"empty needle", "", "anything at all", 0},
      {"any needle on an empty haystack", "a", "", std::nullopt},
      {"characters out of order", "ba", "ab", std::nullopt},
      {"a needle longer than the haystack", "aa", "a", std::nullopt},
      {"case does not matter", "GEN", "gEnEral", 13},
      // Greedy: the first a is taken, although "ab" at the word start would score higher.
      {"the walk is greedy", "ab", "xa ab", 1 + 1 - 1},
      // Word starts follow Unicode letters: é is a letter, so l after it is inside a word.
      {"a non-ASCII letter joins the word", "l", "él", 1 - 0},
      {"a non-ASCII symbol starts a word", "l", "→l", 6 - 0},
      {"non-ASCII needle lowercased", "É", "xÉcole", 1 - 1},
      // U+0130 lowercases to two characters; the length taken off counts the lowered text.
      {"length of the lowercased text", "x", "x\u0130\u0130\u0130", 6 - 7 / 4},
      {"a non-ASCII needle against ASCII", "é", "ecole", std::nullopt},
      // The Kelvin sign lowercases to ASCII k, so it matches plain text.
      {"a needle that lowers to ASCII", "\u212A", "kilo", 6 - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fuzzy_score(c.needle, c.haystack), c.score);
  }
}

TEST(FuzzyScore, MatcherAgreesWithTheFunction) {
  const FuzzyMatcher matcher("Ge");
  for (const char* haystack : {"general", "Gaming · General", "", "ÉGE", "nothing"}) {
    SCOPED_TRACE(haystack);
    EXPECT_EQ(matcher.score(haystack), fuzzy_score("Ge", haystack));
  }
}

}  // namespace
}  // namespace kestrel::app
