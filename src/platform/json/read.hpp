#pragma once

// Strict readers of declared records (see record.hpp), from JSON text and from a parsed value,
// under one set of rules:
// - a record is a JSON object or, positionally, a JSON array of its fields in declaration order;
// - unknown keys are skipped with their whole value; a repeated known key in text fails with
//   "duplicate field `k`" (a parsed object holds each key once, the last one);
// - the first missing required field in declaration order fails with "missing field `k`";
// - integers must be whole JSON numbers within the field's range ("invalid value: ..."),
//   a fraction or exponent is "invalid type: ...";
// - text errors end with " at line L column C"; nesting deeper than `max_depth` fails.

#include <cstddef>
#include <string_view>

#include <boost/json/value.hpp>

#include "platform/error/result.hpp"
#include "platform/json/record.hpp"
#include "platform/json/shape.hpp"

namespace kestrel::json {

// Nesting of arrays and objects allowed in any document, known fields or not.
inline constexpr std::size_t max_depth = 128;

// Reads `text` into *out, which must be a default-constructed object of `type`.
Status read_into(std::string_view text, const Type& type, void* out);

// Reads a parsed value into *out, which must be a default-constructed object of `type`.
Status from_value_into(const boost::json::value& value, const Type& type, void* out);

// The record, list or field value held by a whole JSON text.
template <class T>
Result<T> read(std::string_view text) {
  T out{};
  if (auto status = read_into(text, type_of<T>(), &out); !status) return std::move(status).error();
  return out;
}

// The record, list or field value held by a parsed JSON value.
template <class T>
Result<T> from_value(const boost::json::value& value) {
  T out{};
  if (auto status = from_value_into(value, type_of<T>(), &out); !status) {
    return std::move(status).error();
  }
  return out;
}

// A dynamic JSON value from text, under the same depth limit, UTF-8 check and error texts;
// of repeated keys the last is kept.
Result<boost::json::value> parse(std::string_view text);

// The same value with only what `shape` keeps: the rest is checked as it streams past (so the
// errors are those of the whole text) but never built.
Result<boost::json::value> parse(std::string_view text, const Shape& shape);

}  // namespace kestrel::json
