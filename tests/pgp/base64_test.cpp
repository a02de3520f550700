#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pgp/base64.hpp"

namespace kestrel::pgp {
namespace {

TEST(Base64, EncodesWithPaddingOnOneLine) {
  const std::vector<std::uint8_t> bytes(16, 0xff);
  EXPECT_EQ(base64_encode(bytes), "/////////////////////w==");
  EXPECT_EQ(base64_encode(std::vector<std::uint8_t>(12, 0)), "AAAAAAAAAAAAAAAA");
  EXPECT_EQ(base64_encode({}), "");
}

TEST(Base64, DecodesOnlyTheCanonicalForm) {
  const struct {
    const char* text;
    bool ok;
  } cases[] = {
      {"", true},
      {"Zg==", true},
      {"Zm8=", true},
      {"+/+/", true},
      {"Zg", false},        // padding missing
      {"Zg=", false},       // padding short
      {"Zg===", false},     // padding extra
      {"Zm9v=", false},     // padding where none is due
      {"Zh==", false},      // leftover bits not zero
      {"Zm9=", false},      // leftover bits not zero
      {"Zm 9v", false},     // blank inside
      {"Zm9v\n", false},    // line break
      {" Zm9v", false},     // leading blank
      {"Zm9v-_==", false},  // URL-safe alphabet
      {"Zg==Zg==", false},  // padding in the middle
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(base64_decode(c.text).has_value(), c.ok);
  }
  EXPECT_EQ(base64_decode("Zm9vYg==").value(), (std::vector<std::uint8_t>{'f', 'o', 'o', 'b'}));
}

}  // namespace
}  // namespace kestrel::pgp
