/*
 * Table-driven checks of full Unicode case mapping through to_lower and to_upper. Full mapping
 * lets one character become several, as ß becomes SS. Lowering the Greek capital sigma depends on
 * its neighbours. Invalid bytes come out as U+FFFD. Each case's name goes into SCOPED_TRACE, so a
 * failure names the row.
 */
#include "platform/text/case.hpp"

#include <gtest/gtest.h>

namespace kestrel::text {
namespace {

struct CaseCase {
  const char* name;
  std::string input;
  std::string expected;
};

// Sigma lowers to final ς only after a letter and before no further letter: ΟΔΟΣ gives οδος, while
// a lone Σ gives σ.
const CaseCase lower_cases[] = {
    {"ascii", "Hello World", "hello world"},
    {"latin", "ÀÉÎÕÜ", "àéîõü"},
    {"dotted capital I becomes i and a combining dot", "\u0130stanbul", "i\u0307stanbul"},
    {"final sigma at the end of a word", "ΟΔΟΣ", "οδος"},
    {"sigma inside a word stays medial", "ΣΑΣΑ", "σασα"},
    {"final sigma before a space and punctuation", "ΟΔΟΣ ΟΔΟΣ.", "οδος οδος."},
    {"a lone sigma is not final", "Σ", "σ"},
    {"apostrophe inside a word does not end it", "ΑΣ'Σ", "ασ'ς"},
    {"cyrillic", "ПРИВЕТ", "привет"},
    {"titlecase digraph", "ǅ", "ǆ"},
    {"capital sharp s", "\u1E9E", "ß"},
    {"uncased text is unchanged", "日本 123 😀", "日本 123 😀"},
    {"invalid bytes become replacements", "A\xFF", "a\uFFFD"},
};

// Upper casing can lengthen text: "straße" has six letters and "STRASSE" has seven. ẞ keeps its
// form here, while it lowers to ß above, so the two mappings do not undo each other.
const CaseCase upper_cases[] = {
    {"ascii", "Hello World", "HELLO WORLD"},
    {"sharp s becomes two letters", "straße", "STRASSE"},
    {"ligatures split", "\uFB01\uFB00", "FIFF"},
    {"n preceded by apostrophe", "\u0149", "\u02BCN"},
    {"greek with iota subscript", "\u1FB3", "\u0391\u0399"},
    {"titlecase greek with prosgegrammeni", "\u1F88", "\u1F08\u0399"},
    {"capital sharp s stays", "\u1E9E", "\u1E9E"},
    {"dotted capital I stays", "\u0130", "\u0130"},
    {"armenian ligature", "\u0587", "\u0535\u0552"},
    {"final sigma", "οδος", "ΟΔΟΣ"},
    {"uncased text is unchanged", "日本 123 😀", "日本 123 😀"},
};

TEST(Case, FullLowerCasing) {
  for (const auto& c : lower_cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(to_lower(c.input), c.expected);
  }
}

TEST(Case, FullUpperCasing) {
  for (const auto& c : upper_cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(to_upper(c.input), c.expected);
  }
}

}  // namespace
}  // namespace kestrel::text
