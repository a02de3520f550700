#include <algorithm>
#include <charconv>
#include <optional>

#include <fmt/format.h>

#include "platform/net/url.hpp"
#include "rest/rest.hpp"
#include "rest/status.hpp"

namespace kestrel::rest {
namespace {

Error too_large(std::size_t limit) {
  const std::string size = limit % (1 << 20) == 0 ? fmt::format("{} MiB", limit >> 20) : fmt::format("{} bytes", limit);
  return Error("body larger than " + size).context("error decoding response body");
}

std::optional<std::uint64_t> declared_length(const net::Response& reply) {
  const auto header = reply.header("content-length");
  if (!header) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(header->data(), header->data() + header->size(), value);
  if (ec != std::errc{} || end != header->data() + header->size()) return std::nullopt;
  return value;
}

}  // namespace

awaitable<Result<std::vector<std::uint8_t>>> Rest::download_bytes(std::string url, std::size_t limit) const {
  limit = std::min(limit, download_limit);
  // Checked here too, so no transport (a test's fake included) ever sees another address.
  if (auto target = net::parse_https_url(url); !target) co_return std::move(target).error();
  auto reply = co_await send_plain(net::Request::get(url));
  if (!reply) co_return std::move(reply).error();
  if (auto status = co_await error_for_status(*reply); !status) co_return std::move(status).error();
  // A declared size past the limit is refused before its body is read at all.
  if (const auto length = declared_length(*reply); length && *length > limit) co_return too_large(limit);
  // Without a declared size, reading stops as soon as the body passes the limit.
  auto body = co_await reply->text(limit);
  if (!body) co_return std::move(body).error();
  co_return std::vector<std::uint8_t>(body->begin(), body->end());
}

}  // namespace kestrel::rest
