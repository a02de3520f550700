/*
 * Checks the URL helpers: escaping of single path segments and query values, the https-only
 * parser, and what it records of host, port and target. It also checks the case-blind header
 * lookup and the control-character and reason-phrase helpers.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/net/http.hpp"
#include "platform/net/url.hpp"
#include "support/data_file.hpp"

namespace kestrel::net {
namespace {

TEST(PathSegment, EncodesOneSegmentAndRefusesShapeChangers) {
  struct Case {
    std::string value;
    std::string encoded;  // empty: must fail
  } cases[] = {
      {"1234567890123", "1234567890123"}, {"@me", "@me"},          {"a/b", "a%2Fb"},
      {"x?y#z", "x%3Fy%23z"},             {"50%", "50%25"},        {"a\r\nb", "a%0D%0Ab"},
      {"..x", "..x"},                     {"", ""},                {".", ""},
      {"..", ""},
  };
  // An empty expected string marks a refusal, so the empty input, "." and ".." must all fail,
  // while "..x" passes unchanged.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    auto got = path_segment(c.value);
    if (c.encoded.empty()) {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error().outer(), "builder error");
    } else {
      ASSERT_TRUE(got);
      EXPECT_EQ(*got, c.encoded);
    }
  }
  // Escaping "&", "=" and the space keeps the value to one parameter, so "12&limit=1 x" cannot add
  // a limit.
  EXPECT_EQ(query_value("12&limit=1 x"), "12%26limit%3D1%20x");
}

TEST(ParseHttpsUrl, TakesHttpsOnly) {
  auto ok = parse_https_url("https://127.0.0.1:8443/api/v10/users/@me?x=1");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->host, "127.0.0.1");
  EXPECT_TRUE(ok->host_is_ip);
  EXPECT_EQ(ok->port, 8443);
  // The authority keeps the port as written, giving host then ":8443".
  EXPECT_EQ(ok->authority, "127.0.0.1:8443");
  EXPECT_EQ(ok->target, "/api/v10/users/@me?x=1");
  auto bare = parse_https_url("https://example.com");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->target, "/");
  // With no path the target becomes "/", and with no port 443 is used.
  EXPECT_EQ(bare->port, 443);
  // Refused in order: a plain http scheme, no scheme, user info, a space in the host, CR LF in the
  // path, and a port above 65535.
  for (const char* bad : {"http://example.com/", "example.com/x", "https://user@example.com/", "https://a b/",
                          "https://example.com/a\r\nb", "https://example.com:99999/"}) {
    SCOPED_TRACE(bad);
    auto got = parse_https_url(bad);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().outer(), "builder error");
  }
}

TEST(ParseHttpsUrl, TakesTheHostAsWrittenAndRefusesAnythingButAHostName) {
  const struct {
    std::string url;
    const char* host;  // nullptr: refused
  } cases[] = {
      {kestrel::test_files::data_text("net/data/url_crlf_host.txt"), nullptr},
      {kestrel::test_files::data_text("net/data/url_nul_host.txt"), nullptr},
      {"https://cdn%2Eexample/a", nullptr},
      {"https://cdn_example.test/a", nullptr},
      {"https://xn--bcher-kva.example/a", "xn--bcher-kva.example"},
      {"https://CDN.Example-1.test:8443/a", "CDN.Example-1.test"},
      {"https://[::1]:8443/a", "::1"},
      // These reached a debug assertion inside the URL library.
      {kestrel::test_files::data_text("net/data/url_four_bytes.txt"), nullptr},
      {"https:?", nullptr},
      {"https:#", nullptr},
      {"hb:?", nullptr},
  };
  // A percent-escaped dot and an underscore are refused rather than decoded. Letter case is kept
  // as written, and an IPv6 literal is stored without its brackets.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto got = parse_https_url(c.url);
    if (!c.host) {
      ASSERT_FALSE(got) << got->host;
      EXPECT_EQ(got.error().outer(), "builder error");
    } else {
      ASSERT_TRUE(got) << got.error().chain();
      EXPECT_EQ(got->host, c.host);
    }
  }
}

TEST(Headers, MatchNamesWithoutCaseAndSpotControlCharacters) {
  Headers h{{"Retry-After", "2"}, {"retry-after", "3"}};
  // When the same name appears under two spellings, the first in the list wins, giving "2" and not
  // "3".
  EXPECT_EQ(find_header(h, "RETRY-AFTER"), std::optional<std::string_view>("2"));
  EXPECT_EQ(find_header(h, "x"), std::nullopt);
  // A tab is allowed, while CR, an embedded NUL and DEL (0x7f) are flagged.
  EXPECT_FALSE(has_control_character("tab\tis fine"));
  EXPECT_TRUE(has_control_character("cr\r"));
  EXPECT_TRUE(has_control_character(std::string("nul\0", 4)));
  EXPECT_TRUE(has_control_character("del\x7f"));
  EXPECT_EQ(reason_phrase(404), "Not Found");
  EXPECT_EQ(reason_phrase(599), "<unknown status code>");
}

}  // namespace
}  // namespace kestrel::net
