/*
 * Null-tolerant helpers that step into JSON objects and read integers, each giving nothing instead
 * of failing.
 */
#include "platform/json/lookup.hpp"

namespace kestrel::json {

const boost::json::value* member(const boost::json::value* value, std::string_view key) {
  if (value == nullptr) return nullptr;
  const auto* object = value->if_object();
  return object ? object->if_contains(key) : nullptr;
}

std::optional<std::uint64_t> non_negative(const boost::json::value* value) {
  if (value == nullptr) return std::nullopt;
  if (value->is_uint64()) return value->get_uint64();
  // A negative int64 such as -1 gives nothing rather than a wrapped huge value.
  if (value->is_int64() && value->get_int64() >= 0) return static_cast<std::uint64_t>(value->get_int64());
  return std::nullopt;
}

}  // namespace kestrel::json
