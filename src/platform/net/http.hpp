#pragma once

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/async/awaitable.hpp"
#include "platform/error/result.hpp"

namespace kestrel::net {

using async::awaitable;

struct Header {
  std::string name;
  std::string value;
  friend bool operator==(const Header&, const Header&) = default;
};
using Headers = std::vector<Header>;

// The first header of that name, matched without regard to letter case as HTTP requires.
std::optional<std::string_view> find_header(const Headers& headers, std::string_view name);

// True when the text could split or corrupt a header or request line: a control character other
// than tab (below 0x20, or 0x7F).
bool has_control_character(std::string_view text);

// An HTTP request: method, absolute https URL, headers and an optional JSON body.
struct Request {
  std::string method;
  std::string url;
  Headers headers;
  std::optional<std::string> json_body;

  static Request get(std::string url) { return {"GET", std::move(url), {}, std::nullopt}; }
  static Request del(std::string url) { return {"DELETE", std::move(url), {}, std::nullopt}; }
  Request& header(std::string name, std::string value) & {
    headers.push_back({std::move(name), std::move(value)});
    return *this;
  }
  Request&& header(std::string name, std::string value) && { return std::move(header(std::move(name), std::move(value))); }
};

// Where a response's body comes from: the connection it arrived on, or a fixed text (fakes).
class BodySource {
 public:
  virtual ~BodySource() = default;
  // The whole remaining body; called at most once. A body longer than `limit` bytes fails as soon
  // as it passes the limit, with inner message "body limit exceeded"; the rest is left unread.
  virtual awaitable<Result<std::string>> read_all(std::size_t limit) = 0;
};

// A response whose status line and headers have arrived; its body is read in a second step, so a
// caller can give up a request permit before a slow body comes in.
class Response {
 public:
  Response(unsigned status, Headers headers, std::string url, std::unique_ptr<BodySource> body);
  // A response whose body is already known, for fakes of the transport.
  static Response with_body(unsigned status, Headers headers, std::string url, std::string body);

  Response(Response&&) noexcept;
  Response& operator=(Response&&) noexcept;
  ~Response();

  unsigned status() const { return status_; }
  const Headers& headers() const { return headers_; }
  std::optional<std::string_view> header(std::string_view name) const { return find_header(headers_, name); }
  // The URL of the request that this answers.
  const std::string& url() const { return url_; }

  // Reads the whole body (bytes, whatever the content), failing once it passes `limit` bytes (the
  // client's own limit holds too). Only once: a second call fails. The failure's outer message
  // is "error decoding response body".
  awaitable<Result<std::string>> text(std::size_t limit = std::numeric_limits<std::size_t>::max());

 private:
  unsigned status_;
  Headers headers_;
  std::string url_;
  std::unique_ptr<BodySource> body_;
};

// The message a transport failure holds under its outer one once the request went out whole and
// no answer came (the connection cut, or the answer later than the time limit): the server may
// well have acted on it, so what became of it is unknown, not failed.
inline constexpr std::string_view answer_lost = "the request went out but no answer came";
// Whether the failure is such a one.
bool lost_after_sending(const Error& error);

// The standard reason phrase of a status code, or "<unknown status code>".
std::string_view reason_phrase(unsigned status);

// What a reply's status makes of it for a request. An interim reply (1xx, such as 100 Continue
// or 103 Early Hints) comes before the answer and is skipped. 101 Switching Protocols answers
// only a request that asked for an upgrade: nothing else can be switched to another protocol,
// so an unasked one is as invalid as a status outside 100 to 599 ("invalid HTTP status 101").
enum class ReplyRole { Interim, Answer };
Result<ReplyRole> reply_role(unsigned status, bool upgrade_asked);

}  // namespace kestrel::net
