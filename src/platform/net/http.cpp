/*
 * Gathers the HTTP pieces shared by the client and its fakes: header lookup by name regardless of
 * case, a body source that serves text already in memory, the wrapping of transport failures in
 * outer messages and the check for the lost-answer pair, a control-character test, reason phrases
 * and the classing of reply statuses. A `Response` owns its `BodySource` until `text` moves it
 * out, which is what limits each body to a single read.
 */
#include "platform/net/http.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "platform/net/ascii_case.hpp"

namespace kestrel::net {
namespace {

// Holds the whole body already, so the limit is checked against its full length before anything is
// returned: a 10-byte body read with limit 8 fails at once.
class FixedBody final : public BodySource {
 public:
  explicit FixedBody(std::string body) : body_(std::move(body)) {}
  awaitable<Result<std::string>> read_all(std::size_t limit) override {
    if (body_.size() > limit) co_return Error("body limit exceeded").context("error decoding response body");
    co_return std::move(body_);
  }

 private:
  std::string body_;
};

}  // namespace

// A linear scan in header order, so when a name repeats only its first value is ever found.
std::optional<std::string_view> find_header(const Headers& headers, std::string_view name) {
  for (const auto& h : headers) {
    if (equal_ignoring_ascii_case(h.name, name)) return std::string_view(h.value);
  }
  return std::nullopt;
}

namespace {

constexpr std::string_view sending_prefix = "error sending request for url (";
constexpr std::string_view no_answer = "the request went out, and no answer came";

}  // namespace

Error sending_failure(const std::string& url, Error cause) {
  return std::move(cause).context(fmt::format("{}{})", sending_prefix, url));
}

// Adds the no-answer message first and the sending message over it, so the two sit next to each
// other, outer before inner, as `answer_lost` expects.
Error lost_answer(const std::string& url, Error cause) {
  return sending_failure(url, std::move(cause).context(std::string(no_answer)));
}

// The mark is the pair of messages, never one alone, which a server's own text could be.
bool answer_lost(const Error& error) {
  const auto& messages = error.messages();
  // Writing the bound as `i + 1 < size` keeps an empty list from underflowing and checks each
  // adjacent pair exactly once.
  for (std::size_t i = 0; i + 1 < messages.size(); ++i) {
    if (messages[i].starts_with(sending_prefix) && messages[i + 1] == no_answer) return true;
  }
  return false;
}

bool has_control_character(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    // Converting to unsigned keeps bytes from 0x80 up, such as UTF-8 continuation bytes, from
    // going negative and being counted as control characters.
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && byte != '\t') || byte == 0x7F;
  });
}

Response::Response(unsigned status, Headers headers, std::string url, std::unique_ptr<BodySource> body)
    : status_(status), headers_(std::move(headers)), url_(std::move(url)), body_(std::move(body)) {}

Response Response::with_body(unsigned status, Headers headers, std::string url, std::string body) {
  return Response(status, std::move(headers), std::move(url), std::make_unique<FixedBody>(std::move(body)));
}

Response::Response(Response&&) noexcept = default;
Response& Response::operator=(Response&&) noexcept = default;
Response::~Response() = default;

awaitable<Result<std::string>> Response::text(std::size_t limit) {
  // The body is moved out before the check, so any second call finds it gone, whether the first
  // read succeeded or failed.
  auto body = std::move(body_);
  if (!body) co_return Error("body already read").context("error decoding response body");
  co_return co_await body->read_all(limit);
}

std::string_view reason_phrase(unsigned status) {
  switch (status) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 102: return "Processing";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 203: return "Non Authoritative Information";
    case 204: return "No Content";
    case 205: return "Reset Content";
    case 206: return "Partial Content";
    case 207: return "Multi-Status";
    case 208: return "Already Reported";
    case 226: return "IM Used";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 305: return "Use Proxy";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 418: return "I'm a teapot";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Entity";
    case 423: return "Locked";
    case 424: return "Failed Dependency";
    case 426: return "Upgrade Required";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    case 506: return "Variant Also Negotiates";
    case 507: return "Insufficient Storage";
    case 508: return "Loop Detected";
    case 510: return "Not Extended";
    case 511: return "Network Authentication Required";
    // Any code not listed here, such as 299, falls through to this default.
    default: return "<unknown status code>";
  }
}

Result<ReplyRole> reply_role(unsigned status, bool upgrade_asked) {
  // Beast reads any three digits.
  if (status < 100 || status > 599 || (status == 101 && !upgrade_asked)) {
    // The format pads to three digits, so a status of 7 reads "invalid HTTP status 007".
    return Error(fmt::format("invalid HTTP status {:03}", status));
  }
  // Statuses 100 to 199 are interim, except 101, which reaches this point only when an upgrade was
  // asked for and then counts as the answer; 200 to 599 are answers.
  return status <= 199 && status != 101 ? ReplyRole::Interim : ReplyRole::Answer;
}

}  // namespace kestrel::net
