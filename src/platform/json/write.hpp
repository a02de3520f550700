#pragma once

// Compact JSON writers: no blanks, no line breaks.

#include <string>
#include <string_view>

#include <boost/json/value.hpp>

#include "platform/json/record.hpp"

namespace kestrel::json {

// A dynamic value with every object's keys in ascending byte order, at every level, so that
// equal values always give equal text (Gateway frames, request bodies).
std::string write_sorted(const boost::json::value& value);

// A declared record, list or field value; a record's keys come in declaration order and a
// none is written as null.
std::string write_into(const Type& type, const void* value);

template <class T>
std::string write(const T& value) {
  return write_into(type_of<T>(), &value);
}

// Appends `s` as a JSON string: quotes, backslash escapes for '"', '\\' and control
// characters, U+FFFD for each byte that is not part of valid UTF-8; other text unchanged.
void append_string(std::string& out, std::string_view s);

// The shortest decimal text that reads back as the same double, with ".0" added when it would
// otherwise read as an integer; non-finite values have no JSON form and give "null".
std::string format_double(double v);

}  // namespace kestrel::json
