#pragma once

// What of a JSON document a reader looks at, so that parsing can skip the rest without building
// it. A reader that walks a parsed value gets the same answers from the pruned value as from the
// whole one, as long as the shape keeps every key and element it looks up.
//
//   constexpr json::KeptKey user_keys[]{{"id", &json::whole_value}};
//   constexpr auto user = json::pruned(user_keys);              // {"id": …} of an object
//   constexpr json::KeptKey ready_keys[]{{"user", &user}, {"presences", &presence_list}};
//
// Values of a kind the shape does not prune are kept whole (a string or an array where an object
// was expected stays what it is), so wrong types read exactly as they would from the whole value.

#include <cstdint>
#include <span>
#include <string_view>

namespace kestrel::json {

struct Shape;

struct KeptKey {
  std::string_view key;
  const Shape* shape;
};

struct ShapeCase {
  std::string_view selector_value;
  const Shape* shape;
};

struct Shape {
  enum class Kind : std::uint8_t { whole, pruned, chosen };
  Kind kind = Kind::whole;
  // pruned: an object keeps only these keys, each value pruned by its own shape; with no keys,
  // an object is kept whole
  std::span<const KeptKey> keys = {};
  // pruned: an array keeps each element pruned by this shape; with none, an array is kept whole
  const Shape* elements = nullptr;
  // chosen: the string value of this key of the same object picks the case. While it is unseen,
  // or matches no case, or is not a string, the value is kept whole.
  std::string_view selector = {};
  std::span<const ShapeCase> cases = {};
};

inline constexpr Shape whole_value{};

constexpr Shape pruned(std::span<const KeptKey> keys, const Shape* elements = nullptr) {
  return Shape{Shape::Kind::pruned, keys, elements};
}

// An array whose elements are pruned by `element`.
constexpr Shape pruned_elements(const Shape* element) {
  return Shape{Shape::Kind::pruned, {}, element};
}

constexpr Shape chosen_by(std::string_view selector, std::span<const ShapeCase> cases) {
  return Shape{Shape::Kind::chosen, {}, nullptr, selector, cases};
}

}  // namespace kestrel::json
