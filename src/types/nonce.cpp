/*
 * Reads and writes a message nonce for the JSON layer: a string stays text, every number becomes
 * its decimal or shortest-form text, and any other value becomes Kind::other with empty text;
 * writing gives strings back as strings, reparses number text into a JSON number, and writes other
 * as null.
 */
#include "types/nonce.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>
#include <fmt/format.h>

#include "platform/json/write.hpp"

namespace kestrel::types::detail {

void assign_nonce(void* dest, const boost::json::value& v) {
  Nonce& nonce = *static_cast<Nonce*>(dest);
  switch (v.kind()) {
    case boost::json::kind::string: nonce = Nonce::string(std::string(v.get_string())); return;
    case boost::json::kind::int64: nonce = {Nonce::Kind::number, fmt::format("{}", v.get_int64())}; return;
    case boost::json::kind::uint64: nonce = {Nonce::Kind::number, fmt::format("{}", v.get_uint64())}; return;
    case boost::json::kind::double_: nonce = {Nonce::Kind::number, json::format_double(v.get_double())}; return;
    default: nonce = {}; return;
  }
}

boost::json::value nonce_value(const void* p) {
  const Nonce& nonce = *static_cast<const Nonce*>(p);
  switch (nonce.kind) {
    case Nonce::Kind::string: return boost::json::string(nonce.text);
    case Nonce::Kind::number: {
      boost::json::error_code error;
      boost::json::value number = boost::json::parse(nonce.text, error);
      // Number text that fails to parse is written as null instead of failing the whole write.
      return error ? boost::json::value() : number;
    }
    case Nonce::Kind::other: break;
  }
  return nullptr;
}

}  // namespace kestrel::types::detail
