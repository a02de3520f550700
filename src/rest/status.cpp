#include "rest/status.hpp"

#include <algorithm>

#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>
#include <fmt/format.h>

namespace kestrel::rest {
namespace {

namespace bj = boost::json;

// A refusal's reason is a line or two; a larger body (a proxy's error page) is not read whole.
constexpr std::size_t reason_body_limit = 64 * 1024;

std::optional<std::string> code_text(const bj::value* code) {
  if (code == nullptr) return std::nullopt;
  if (code->is_int64()) return std::to_string(code->get_int64());
  if (code->is_uint64()) return std::to_string(code->get_uint64());
  // Some servers send numbers as strings.
  if (code->is_string()) {
    const auto& text = code->get_string();
    const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    if (!text.empty() && std::all_of(text.begin(), text.end(), is_digit)) return std::string(text);
  }
  return std::nullopt;
}

}  // namespace

std::string status_error_text(unsigned status, std::string_view url) {
  return fmt::format("HTTP status {} error ({} {}) for url ({})", status < 500 ? "client" : "server", status,
                     net::reason_phrase(status), url);
}

std::optional<std::string> service_reason(std::string_view body) {
  boost::system::error_code ec;
  const bj::value value = bj::parse(body, ec);
  if (ec || !value.is_object()) return std::nullopt;
  const auto& object = value.get_object();
  const auto* message = object.if_contains("message");
  if (message == nullptr || !message->is_string() || message->get_string().empty()) return std::nullopt;
  std::string reason(message->get_string());
  if (const auto code = code_text(object.if_contains("code"))) reason += fmt::format(" ({})", *code);
  return reason;
}

std::string status_line(unsigned status) {
  const std::string_view phrase = net::reason_phrase(status);
  if (phrase.empty() || phrase.front() == '<') return std::to_string(status);  // "<unknown status code>"
  return fmt::format("{} {}", status, phrase);
}

async::awaitable<Status> error_for_status(net::Response& reply) {
  if (reply.status() < 400 || reply.status() > 599) co_return Status{};
  Error error(status_error_text(reply.status(), reply.url()), status_line(reply.status()));
  // A body that cannot be read or says nothing leaves the status alone to tell.
  if (auto body = co_await reply.text(reason_body_limit)) {
    if (auto reason = service_reason(*body)) error = Error(std::move(*reason)).context(error.outer());
  }
  co_return error;
}

}  // namespace kestrel::rest
