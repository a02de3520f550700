#include "platform/net/url.hpp"

#include <algorithm>
#include <charconv>

#include <boost/url/encode.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/rfc/pchars.hpp>
#include <boost/url/rfc/unreserved_chars.hpp>

#include "platform/net/ascii_case.hpp"

namespace kestrel::net {

namespace {

Error builder_error(std::string reason) { return Error(std::move(reason)).context("builder error"); }

bool is_host_name(std::string_view host) {
  const auto allowed = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
  };
  return !host.empty() && std::all_of(host.begin(), host.end(), allowed);
}

// The scheme and "//" checked before the URL library sees the text: Boost.URL 1.81 trips a
// debug assertion on an absolute URI whose empty path is followed by "?" or "#" ("hb:?"),
// which an address with an authority never has.
bool starts_with_https_authority(std::string_view text) {
  constexpr std::string_view prefix = "https://";
  return text.size() >= prefix.size() && equal_ignoring_ascii_case(text.substr(0, prefix.size()), prefix);
}

}  // namespace

Result<HttpsTarget> parse_https_url(std::string_view text) {
  if (!starts_with_https_authority(text)) return builder_error("URL is not an https address with a host");
  auto parsed = boost::urls::parse_absolute_uri(text);
  if (!parsed) return Error("invalid URL: " + parsed.error().message()).context("builder error");
  const auto& url = *parsed;
  if (url.scheme_id() != boost::urls::scheme::https) return Error("URL scheme is not https").context("builder error");
  if (url.has_userinfo()) return Error("URL holds user info").context("builder error");
  HttpsTarget out;
  switch (url.host_type()) {
    // Taken as written: a percent-decoded name could carry CR LF into the Host header or a NUL
    // that cuts the name the certificate is checked against.
    case boost::urls::host_type::name:
      out.host = std::string(url.encoded_host());
      if (!is_host_name(out.host)) return builder_error("URL host is not a host name");
      break;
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
  // Built by appending: g++ 12 at -O3 warns falsely (-Wstringop-overflow) on an insert at the
  // front of the string.
  const std::string_view target = url.encoded_target();
  if (!target.starts_with('/')) out.target = '/';
  out.target.append(target);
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
