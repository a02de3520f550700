#pragma once

// Lenient lookups for frames read field by field, where a missing or mistyped field is not an
// error but a default: a null pointer, a value that is not an object and an absent key all give
// nothing, so that lookups chain without a check between them.

#include <cstdint>
#include <optional>
#include <string_view>

#include <boost/json/value.hpp>

namespace kestrel::json {

// `value`'s member `key`; nullptr when `value` is null, not an object or has no such key.
const boost::json::value* member(const boost::json::value* value, std::string_view key);

// A JSON integer that is not negative, whatever its size; a fraction is never one.
std::optional<std::uint64_t> non_negative(const boost::json::value* value);

}  // namespace kestrel::json
