#include "platform/net/url.hpp"

#include <charconv>

#include <boost/url/encode.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/rfc/pchars.hpp>
#include <boost/url/rfc/unreserved_chars.hpp>

namespace kestrel::net {

Result<HttpsTarget> parse_https_url(std::string_view text) {
  auto parsed = boost::urls::parse_absolute_uri(text);
  if (!parsed) return Error("invalid URL: " + parsed.error().message()).context("builder error");
  const auto& url = *parsed;
  if (url.scheme_id() != boost::urls::scheme::https) return Error("URL scheme is not https").context("builder error");
  if (url.has_userinfo()) return Error("URL holds user info").context("builder error");
  HttpsTarget out;
  switch (url.host_type()) {
    case boost::urls::host_type::name: out.host = url.host_name(); break;
    case boost::urls::host_type::ipv4: out.host = url.host_ipv4_address().to_string(); out.host_is_ip = true; break;
    case boost::urls::host_type::ipv6: out.host = url.host_ipv6_address().to_string(); out.host_is_ip = true; break;
    default: return Error("URL has no usable host").context("builder error");
  }
  if (out.host.empty()) return Error("URL has no host").context("builder error");
  if (url.has_port()) {
    const auto port = url.port();
    unsigned value = 0;
    auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (ec != std::errc{} || end != port.data() + port.size() || value == 0 || value > 65535) {
      return Error("invalid URL port").context("builder error");
    }
    out.port = static_cast<std::uint16_t>(value);
  }
  out.authority = std::string(url.encoded_host_and_port());
  out.target = std::string(url.encoded_target());
  if (out.target.empty() || out.target.front() != '/') out.target.insert(0, "/");
  return out;
}

Result<std::string> path_segment(std::string_view value) {
  if (value.empty() || value == "." || value == "..") {
    return Error("invalid path segment \"" + std::string(value) + "\"").context("builder error");
  }
  // pchars minus '/' keeps a segment a segment; ':' and '@' may stay as they are.
  return boost::urls::encode(value, boost::urls::pchars);
}

std::string query_value(std::string_view value) {
  return boost::urls::encode(value, boost::urls::unreserved_chars);
}

}  // namespace kestrel::net
