/*
 * Checks that parsing with a shape keeps only the keys the shape names, and leaves three things as
 * they came: values of kinds the shape does not prune, payloads whose selector picks no case, and
 * documents that are not objects. It also checks that a shaped parse fails with the same error
 * chain as a whole parse. The shapes are built bottom-up through addresses of the ones above them.
 * The frame keeps "t" whole and prunes "d" by the case "t" selects. That case keeps "id", "user"
 * (cut to "id") and "list" (each element cut to "user" and "n"). pruned_text folds success and
 * failure into one string so both compare with EXPECT_EQ.
 */
#include <string>

#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include "platform/json/read.hpp"
#include "platform/json/shape.hpp"

namespace kestrel::json {
namespace {

// A frame as a dispatching reader sees it: "t" picks how "d" is pruned.
constexpr KeptKey id_key[]{{"id", &whole_value}};
// User objects keep only "id"; in the first case {"id":"u","name":"ann"} becomes {"id":"u"}.
constexpr Shape user = pruned(id_key);
constexpr KeptKey entry_keys[]{{"user", &user}, {"n", &whole_value}};
constexpr Shape entry = pruned(entry_keys);
// Applies entry to each array element, while a non-object element such as the trailing 7 in the
// first case passes through unchanged.
constexpr Shape entries = pruned_elements(&entry);
constexpr KeptKey big_keys[]{{"id", &whole_value}, {"user", &user}, {"list", &entries}};
constexpr Shape big = pruned(big_keys);
constexpr ShapeCase cases[]{{"BIG", &big}};
// Picks the shape for "d" from the text of the sibling key "t"; only "BIG" has a case, so "OTHER"
// leaves "d" whole.
constexpr Shape payload = chosen_by("t", cases);
constexpr KeptKey frame_keys[]{{"t", &whole_value}, {"d", &payload}};
constexpr Shape frame = pruned(frame_keys);

std::string pruned_text(const std::string& text) {
  auto value = parse(text, frame);
  // The "error: " prefix keeps a failed parse from ever equalling a serialized document in the
  // comparisons below.
  if (!value) return "error: " + value.error().chain();
  return boost::json::serialize(*value);
}

TEST(ParseShape, KeepsWhatTheShapeNamesAndValuesOfOtherKindsAsTheyCame) {
  struct Case {
    const char* name;
    std::string text;
    std::string kept;
  };
  // Expected texts are serialize's output, so 1.5 comes back as 1.5E0 while 18446744073709551615
  // stays an integer. A repeated "t" before "d" selects by its last value, so "d" is pruned to {}.
  // A repeated "t" after "d" makes the reader start over on the whole text, so "d" ends up whole
  // under the later selector.
  const Case table[] = {
      {"unnamed keys and their values go, at every level",
       R"({"t":"BIG","op":0,"d":{"id":"1","x":{"deep":[1,{"id":2}]},
           "user":{"id":"u","name":"ann"},"list":[{"user":{"id":"a","z":1},"n":1.5,"y":[]},7]}})",
       R"({"t":"BIG","d":{"id":"1","user":{"id":"u"},"list":[{"user":{"id":"a"},"n":1.5E0},7]}})"},
      {"values of kinds the shape does not prune stay whole",
       R"({"t":"BIG","d":{"id":{"a":[1]},"user":"text","list":{"user":{"id":"a"},"q":1}}})",
       R"({"t":"BIG","d":{"id":{"a":[1]},"user":"text","list":{"user":{"id":"a"},"q":1}}})"},
      {"an array where an object was expected stays whole",
       R"({"t":"BIG","d":{"user":[{"id":"a","q":1}]}})", R"({"t":"BIG","d":{"user":[{"id":"a","q":1}]}})"},
      {"escapes and numbers read as in the whole value",
       R"({"t":"BIG","d":{"id":"a\"\u00e9\ud83d\ude00","list":[{"n":18446744073709551615},{"n":-3}]}})",
       R"({"t":"BIG","d":{"id":"a\"é😀","list":[{"n":18446744073709551615},{"n":-3}]}})"},
      {"repeated keys keep the last", R"({"t":"BIG","d":{"id":"1","id":"2","x":0,"user":{"id":"a","id":"b"}}})",
       R"({"t":"BIG","d":{"id":"2","user":{"id":"b"}}})"},
      {"a selector of no case keeps the value whole", R"({"t":"OTHER","d":{"id":"1","x":[1]}})",
       R"({"t":"OTHER","d":{"id":"1","x":[1]}})"},
      {"a selector after its value keeps the value whole", R"({"d":{"id":"1","x":[1]},"t":"BIG"})",
       R"({"d":{"id":"1","x":[1]},"t":"BIG"})"},
      {"a selector that is not text keeps the value whole", R"({"t":["BIG"],"d":{"x":1}})",
       R"({"t":["BIG"],"d":{"x":1}})"},
      {"a selector repeated before its value counts by its last",
       R"({"t":"OTHER","t":"BIG","d":{"x":1}})", R"({"t":"BIG","d":{}})"},
      {"a selector repeated after a pruned value reads the whole text again",
       R"({"t":"BIG","d":{"id":"1","x":[1]},"t":"OTHER"})", R"({"t":"OTHER","d":{"id":"1","x":[1]}})"},
      {"a top level of another kind stays as it came", R"([{"t":"BIG"},"x"])", R"([{"t":"BIG"},"x"])"},
      {"a scalar document", R"("BIG")", R"("BIG")"},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pruned_text(c.text), c.kept);
  }
}

TEST(ParseShape, SkippedPartsFailAsTheWholeTextWould) {
  // The brackets open inside "x", a value the shape discards, so the shaped reader must still
  // count depth while skipping.
  const std::string deep = R"({"t":"BIG","d":{"x":)" + std::string(max_depth + 5, '[');
  const std::string texts[] = {
      deep,
      "{\"t\":\"BIG\",\"d\":{\"x\":\"\xc3\x28\"}}",           // invalid UTF-8 in a skipped value
      "{\"t\":\"BIG\",\"d\":{\"x\\u00\":1}}",                 // broken escape in a skipped key
      R"({"t":"BIG","d":{"x":[1e400]}})",                     // number out of range, skipped
      R"({"t":"BIG","d":{"x":[1,]}})",
      R"({"t":"BIG","d":{"x":1}} {})",
      R"({"t":"BIG","d":{"x":)",
  };
  for (const auto& text : texts) {
    SCOPED_TRACE(text.substr(0, 40));
    const auto whole = parse(text);
    const auto pruned_value = parse(text, frame);
    ASSERT_FALSE(whole);
    ASSERT_FALSE(pruned_value);
    // Comparing whole chains means pruning may change neither the wording nor the context of any
    // error.
    EXPECT_EQ(pruned_value.error().chain(), whole.error().chain());
  }
  // The frame object and the "d" object are two levels, so max_depth - 2 arrays make max_depth
  // nested containers. That must still parse, and dropping "x" leaves "d" empty.
  std::string at_limit = R"({"t":"BIG","d":{"x":)";
  at_limit += std::string(max_depth - 2, '[') + std::string(max_depth - 2, ']') + "}}";
  EXPECT_EQ(pruned_text(at_limit), R"({"t":"BIG","d":{}})");
}

}  // namespace
}  // namespace kestrel::json
