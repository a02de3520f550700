// The HTTPS client's reading of a reply, on what a server writes: Beast's header reading with
// the client's parser, interim replies skipped to the answer, the answer's status judged, then
// the body bytes that came with it. Whatever pieces the bytes arrive in, the same bytes give the
// same answer's head, or fail (with a text that may differ: a bad header can be seen before the
// end of the stream or only at it), and an answer is never an interim reply, nor a 101 to a
// request that asked for no upgrade. Input: two bytes of options (the size of the pieces the bytes arrive in, 0 for all
// at once; bit 0 of the second: the request asks for an upgrade), then the server's bytes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/beast/http/read.hpp>

#include "platform/net/http.hpp"
#include "platform/net/reply_head.hpp"

namespace {

namespace http = boost::beast::http;
using kestrel::net::ReplyRole;

// The server's side of the connection: its bytes in pieces of at most `piece` bytes, then the
// end of the stream.
class Pieces {
 public:
  using executor_type = boost::asio::any_io_executor;
  Pieces(std::string_view bytes, std::size_t piece) : bytes_(bytes), piece_(piece == 0 ? bytes.size() : piece) {}

  template <class Buffers>
  std::size_t read_some(const Buffers& buffers, boost::system::error_code& ec) {
    if (bytes_.empty()) {
      ec = boost::asio::error::eof;
      return 0;
    }
    const auto piece = boost::asio::buffer(bytes_.data(), std::min(piece_, bytes_.size()));
    const auto n = boost::asio::buffer_copy(buffers, piece);
    bytes_.remove_prefix(n);
    ec = {};
    return n;
  }
  template <class Buffers>
  std::size_t read_some(const Buffers& buffers) {
    boost::system::error_code ec;
    return read_some(buffers, ec);
  }

 private:
  std::string_view bytes_;
  std::size_t piece_;
};

struct Outcome {
  std::string failure;  // empty when a reply answered
  unsigned status = 0;
  std::string fields;
  bool same_as(const Outcome& other) const {
    if (failure.empty() != other.failure.empty()) return false;
    return !failure.empty() || (status == other.status && fields == other.fields);
  }
};

Outcome failed(std::string why) { return Outcome{std::move(why), 0, {}}; }

Outcome read_reply(std::string_view bytes, std::size_t piece, bool upgrade_asked) {
  constexpr std::size_t body_limit = 1 << 20;
  Pieces server(bytes, piece);
  boost::beast::flat_buffer buffer;
  auto parser = kestrel::net::make_reply_parser(body_limit);
  for (int replies = 0;; ++replies) {
    if (replies > 1000) return failed("interim replies without end");
    boost::system::error_code error;
    http::read_header(server, buffer, *parser, error);
    if (error) return failed(error.message());
    const unsigned status = parser->get().result_int();
    const auto role = kestrel::net::reply_role(status, upgrade_asked);
    if (!role) return failed(role.error().outer());
    if (*role == ReplyRole::Answer) {
      if (status <= 199 && status != 101) std::abort();
      if (status == 101 && !upgrade_asked) std::abort();
      break;
    }
    parser = kestrel::net::make_reply_parser(body_limit);
  }
  Outcome out{{}, parser->get().result_int(), {}};
  for (const auto& field : parser->get()) {
    out.fields.append(field.name_string()).append(":").append(field.value()).append("\n");
  }
  // How much of the body came with the head depends on the pieces; its parsing only must hold.
  (void)kestrel::net::parse_buffered(buffer, *parser);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t piece = data[0];
  const bool upgrade_asked = (data[1] & 1) != 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);
  const auto whole = read_reply(bytes, 0, upgrade_asked);
  if (piece != 0 && !read_reply(bytes, piece, upgrade_asked).same_as(whole)) std::abort();
  return 0;
}
