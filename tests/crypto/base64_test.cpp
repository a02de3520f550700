#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/crypto/base64.hpp"
#include "support/data_file.hpp"

namespace kestrel::crypto {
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
      {"Zm9\x80", false},  // the library took bytes from 0x80 up for '/'
      {"\xff\xff\xff\xff", false},
      {"Zm9v\xe9\xe9==", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(base64_decode(c.text).has_value(), c.ok);
  }
  EXPECT_EQ(base64_decode("Zm9vYg==").value(), (std::vector<std::uint8_t>{'f', 'o', 'o', 'b'}));
  EXPECT_FALSE(base64_decode(kestrel::test_files::data_text("crypto/data/base64_high_bytes.txt")));
}

}  // namespace
}  // namespace kestrel::crypto
