/*
 * Writes compact JSON text in two ways: a dynamic value with every object's keys sorted by byte
 * order, and a declared value walked through its Type descriptors, so that records come out in
 * field declaration order. Both paths share the string escaping and the double formatting, so a
 * string or number reads the same from either. A raw member inside a record falls back to the
 * sorted writer.
 */
#include "platform/json/write.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "platform/text/utf8.hpp"

namespace kestrel::json {
namespace {

// Declared ahead because objects and values recurse into each other.
void append_sorted(std::string& out, const boost::json::value& v);

void append_object_sorted(std::string& out, const boost::json::object& object) {
  // Sorting pointers orders the output without copying or reordering the object itself.
  std::vector<const boost::json::key_value_pair*> members;
  members.reserve(object.size());
  for (const auto& member : object) members.push_back(&member);
  // string_view compares as unsigned bytes (char_traits<char>), which is byte order.
  std::sort(members.begin(), members.end(),
            [](const auto* a, const auto* b) { return a->key() < b->key(); });
  out.push_back('{');
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (i > 0) out.push_back(',');
    append_string(out, members[i]->key());
    out.push_back(':');
    append_sorted(out, members[i]->value());
  }
  out.push_back('}');
}

void append_sorted(std::string& out, const boost::json::value& v) {
  switch (v.kind()) {
    case boost::json::kind::null:
      out += "null";
      return;
    case boost::json::kind::bool_:
      out += v.get_bool() ? "true" : "false";
      return;
    case boost::json::kind::int64:
      fmt::format_to(std::back_inserter(out), "{}", v.get_int64());
      return;
    case boost::json::kind::uint64:
      fmt::format_to(std::back_inserter(out), "{}", v.get_uint64());
      return;
    case boost::json::kind::double_:
      // A non-finite double comes out as null.
      out += format_double(v.get_double());
      return;
    case boost::json::kind::string:
      append_string(out, v.get_string());
      return;
    case boost::json::kind::array: {
      out.push_back('[');
      bool first = true;
      for (const auto& element : v.get_array()) {
        if (!std::exchange(first, false)) out.push_back(',');
        append_sorted(out, element);
      }
      out.push_back(']');
      return;
    }
    case boost::json::kind::object:
      append_object_sorted(out, v.get_object());
      return;
  }
}

void append_typed(std::string& out, const Type& type, const void* v) {
  switch (type.kind) {
    case Kind::string:
      append_string(out, *static_cast<const std::string*>(v));
      return;
    case Kind::boolean:
      out += *static_cast<const bool*>(v) ? "true" : "false";
      return;
    case Kind::u8:
      // std::uint8_t is unsigned char, which fmt writes as a number, so 7 gives "7" rather than a
      // control character.
      fmt::format_to(std::back_inserter(out), "{}", *static_cast<const std::uint8_t*>(v));
      return;
    case Kind::i32:
      fmt::format_to(std::back_inserter(out), "{}", *static_cast<const std::int32_t*>(v));
      return;
    case Kind::u32:
      fmt::format_to(std::back_inserter(out), "{}", *static_cast<const std::uint32_t*>(v));
      return;
    case Kind::u64:
      fmt::format_to(std::back_inserter(out), "{}", *static_cast<const std::uint64_t*>(v));
      return;
    case Kind::raw:
      // The raw value is built by value_of and then written sorted, so its object keys are in byte
      // order, unlike the record around it.
      append_sorted(out, type.value_of(v));
      return;
    case Kind::optional:
      // A disengaged optional gives a null pointer and writes null; the key is still written,
      // never omitted.
      if (const void* inner = type.get(v, 0)) {
        append_typed(out, *type.inner, inner);
      } else {
        out += "null";
      }
      return;
    case Kind::list: {
      out.push_back('[');
      const std::size_t n = type.size(v);
      for (std::size_t i = 0; i < n; ++i) {
        if (i > 0) out.push_back(',');
        append_typed(out, *type.inner, type.get(v, i));
      }
      out.push_back(']');
      return;
    }
    case Kind::record: {
      out.push_back('{');
      bool first = true;
      // Every declared field is written, optional and defaulted ones included, in declaration
      // order.
      for (const Field& field : type.record->fields) {
        if (!std::exchange(first, false)) out.push_back(',');
        append_string(out, field.key);
        out.push_back(':');
        // `at` takes a non-const pointer; here the member is only read.
        append_typed(out, *field.type, field.at(const_cast<void*>(v)));
      }
      out.push_back('}');
      return;
    }
  }
}

}  // namespace

void append_string(std::string& out, std::string_view s) {
  static constexpr char hex[] = "0123456789abcdef";
  out.push_back('"');
  // Bytes that need no escaping stay in the pending run and are copied in one append when an
  // escape, a replacement or the end is reached.
  std::size_t run = 0;  // start of the bytes not yet copied
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      const text::Decoded d = text::decode(s, i);
      if (d.valid) {
        // A valid multi-byte sequence is skipped whole and stays in the run.
        i += d.length - 1;
        continue;
      }
      // Invalid bytes would make the output unreadable, to our readers too.
      out.append(s.data() + run, i - run);
      // Only this one byte is replaced by U+FFFD; the next byte is examined afresh, so each
      // further invalid byte gets its own replacement.
      run = i + 1;
      text::append_utf8(out, text::replacement_character);
      continue;
    }
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(s.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        out += "\\u00";
        out.push_back(hex[c >> 4]);
        out.push_back(hex[c & 0xF]);
    }
  }
  out.append(s.data() + run, s.size() - run);
  out.push_back('"');
}

std::string format_double(double v) {
  if (!std::isfinite(v)) return "null";
  char buffer[32];
  // std::to_chars without a precision writes the shortest text that reads back to the same double;
  // 32 bytes hold the longest such form.
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
  std::string text(buffer, end);
  // Whole values gain ".0" so they still read as floating point: 3.0 prints "3" and becomes "3.0",
  // and -0.0 becomes "-0.0". A text such as "1e+20" already holds an 'e' and is left as it is.
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

std::string write_sorted(const boost::json::value& value) {
  std::string out;
  append_sorted(out, value);
  return out;
}

std::string write_into(const Type& type, const void* value) {
  std::string out;
  append_typed(out, type, value);
  return out;
}

}  // namespace kestrel::json
