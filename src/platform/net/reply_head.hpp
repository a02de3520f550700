#pragma once

// How the HTTPS client reads a reply: the parser it reads each reply with, and the body bytes
// that came in with the headers. Beast inside: for this module's .cpp files and its fuzzing
// target only, never a header of its interface.

#include <cstddef>
#include <cstdint>
#include <memory>

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/parser.hpp>

namespace kestrel::net {

using ReplyParser = boost::beast::http::response_parser<boost::beast::http::string_body>;

inline constexpr std::uint32_t reply_header_limit = 64 * 1024;

// A parser for one reply; each reply, interim ones too, needs a fresh one.
inline std::unique_ptr<ReplyParser> make_reply_parser(std::size_t body_limit) {
  auto parser = std::make_unique<ReplyParser>();
  parser->header_limit(reply_header_limit);
  parser->body_limit(body_limit);
  return parser;
}

// Parses the body bytes that came in with the headers, without waiting for more. A small reply
// usually arrives whole, and its connection can then go back to the pool at once.
inline boost::beast::error_code parse_buffered(boost::beast::flat_buffer& buffer, ReplyParser& parser) {
  parser.eager(true);
  while (!parser.is_done() && buffer.size() > 0) {
    boost::beast::error_code error;
    const auto used = parser.put(buffer.data(), error);
    buffer.consume(used);
    if (error == boost::beast::http::error::need_more) {
      if (used == 0) break;
      continue;
    }
    if (error) return error;
    if (used == 0) break;
  }
  return {};
}

}  // namespace kestrel::net
