/*
 * Tests SecretText as a UTF-8 buffer edited one code point at a time, and checks that its text
 * survives growth, copies, moves and clear.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/crypto/secret_text.hpp"

namespace kestrel::crypto {
namespace {

TEST(SecretText, TypingAndBackspaceWorkOnScalarValues) {
  SecretText text;
  for (char32_t ch : std::u32string(U"aé€😀")) text.append(ch);
  EXPECT_EQ(text.view(), "aé€😀");
  // In UTF-8 these take 1 + 2 + 3 + 4 = 10 bytes.
  EXPECT_EQ(text.byte_size(), 10u);
  // The last code point, all four of its bytes, is removed as a whole.
  text.drop_last();
  EXPECT_EQ(text.view(), "aé€");
  text.drop_last();
  text.drop_last();
  text.drop_last();
  // The three drops above removed €, é and a.
  text.drop_last();  // on empty text: nothing
  EXPECT_TRUE(text.empty());
}

TEST(SecretText, KeepsItsTextAcrossGrowthCopiesAndMoves) {
  SecretText text;
  std::string expected;
  // A thousand one-byte appends, cycling a to z, test that the text survives growth.
  for (int i = 0; i < 1000; ++i) {
    text.append(static_cast<char32_t>(U'a' + i % 26));
    expected += static_cast<char>('a' + i % 26);
  }
  EXPECT_EQ(text.view(), expected);
  SecretText copy = text;
  SecretText moved = std::move(text);
  EXPECT_EQ(copy.view(), expected);
  EXPECT_EQ(moved.view(), expected);
  EXPECT_TRUE(text.empty());  // NOLINT(bugprone-use-after-move): a moved-from secret is empty
  // A two-byte text is moved as well, so a short value is checked alongside the long one.
  SecretText short_one("pw");
  SecretText taken(std::move(short_one));
  EXPECT_EQ(taken.view(), "pw");
  EXPECT_TRUE(short_one.empty());  // NOLINT(bugprone-use-after-move)
  copy = taken;
  EXPECT_EQ(copy, taken);
  copy.clear();
  EXPECT_TRUE(copy.empty());
}

}  // namespace
}  // namespace kestrel::crypto
