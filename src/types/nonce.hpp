#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "platform/json/record.hpp"

namespace kestrel::types {

// What a message's nonce held. The service echoes a nonce as the sender gave it, a string or a
// number; any other JSON is kept only as being there.
struct Nonce {
  enum class Kind : std::uint8_t { string, number, other };
  Kind kind = Kind::other;
  std::string text;  // the string; a number in decimal, another number in its shortest exact form

  static Nonce string(std::string text) { return {Kind::string, std::move(text)}; }
  friend bool operator==(const Nonce&, const Nonce&) = default;
};

namespace detail {
void assign_nonce(void* dest, const boost::json::value& v);
boost::json::value nonce_value(const void* nonce);
}  // namespace detail

}  // namespace kestrel::types

namespace kestrel::json {

// Read from any JSON value; written back as a string, a number, or null for other values.
template <>
struct TypeOf<types::Nonce> {
  static constexpr Type value{Kind::raw,    "any value", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              &types::detail::assign_nonce, &types::detail::nonce_value};
};

}  // namespace kestrel::json
