/*
 * Checks the four channel-type predicates against a table for every value a std::uint8_t can hold.
 */
#include <gtest/gtest.h>

#include "types/channel_types.hpp"

namespace kestrel::types {
namespace {

TEST(ChannelTypes, EachSetHoldsExactlyItsNumbers) {
  // One row per type number: text-capable, voice-like, forum-like, category.
  struct Row {
    bool text, voice, forum, category;
  };
  constexpr Row T{true, false, false, false}, V{false, true, false, false},
      F{false, false, true, false}, C{false, false, false, true}, none{false, false, false, false};
  // The index is the type number. Types 0 to 16 are listed here, and every type from 17 to 255
  // belongs to no set. No row is in two sets.
  const Row rows[17] = {T, T, V, T, C, T, none, none, none, none, T, T, T, V, none, F, F};
  for (int type = 0; type <= 255; ++type) {
    SCOPED_TRACE(type);
    const Row expected = type <= 16 ? rows[type] : none;
    const auto t = static_cast<std::uint8_t>(type);
    EXPECT_EQ(is_text_capable(t), expected.text);
    EXPECT_EQ(is_voice_like(t), expected.voice);
    EXPECT_EQ(is_forum_like(t), expected.forum);
    EXPECT_EQ(is_category(t), expected.category);
  }
}

}  // namespace
}  // namespace kestrel::types
