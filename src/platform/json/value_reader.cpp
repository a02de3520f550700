// Reading from a parsed value: a walk over it feeds the same rule engine as the text path.

#include <exception>

#include "platform/json/builder.hpp"
#include "platform/json/read.hpp"

namespace kestrel::json {
namespace {

// The engine refuses nesting beyond max_depth before the walk descends, so the recursion is
// bounded whatever built the value.
bool walk(const boost::json::value& v, detail::Builder& b) {
  switch (b.next()) {
    case detail::Builder::Next::skipped:
      b.skip_value();
      return true;
    case detail::Builder::Next::raw:
      b.raw_value(v);
      return true;
    case detail::Builder::Next::other:
      break;
  }
  switch (v.kind()) {
    case boost::json::kind::null:
      return b.null();
    case boost::json::kind::bool_:
      return b.boolean(v.get_bool());
    case boost::json::kind::int64:
      return b.int64(v.get_int64());
    case boost::json::kind::uint64:
      return b.uint64(v.get_uint64());
    case boost::json::kind::double_:
      return b.floating(v.get_double());
    case boost::json::kind::string:
      return b.string(v.get_string());
    case boost::json::kind::array: {
      const auto& array = v.get_array();
      if (!b.array_begin()) return false;
      for (const auto& element : array) {
        if (!walk(element, b)) return false;
      }
      return b.array_end(array.size());
    }
    case boost::json::kind::object: {
      const auto& object = v.get_object();
      if (!b.object_begin()) return false;
      for (const auto& member : object) {
        if (!b.key(member.key()) || !walk(member.value(), b)) return false;
      }
      return b.object_end(object.size());
    }
  }
  return false;
}

}  // namespace

Status from_value_into(const boost::json::value& value, const Type& type, void* out) {
  try {
    detail::Builder builder(type, out);
    if (!walk(value, builder)) return Error(builder.error());
    return {};
  } catch (const std::exception& e) {
    return Error(e.what());
  }
}

}  // namespace kestrel::json
