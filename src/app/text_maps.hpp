#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace kestrel::app {

// Hashes std::string, std::string_view and string literals alike, so lookups by a view of an
// id do not build a temporary string.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept {
    return std::hash<std::string_view>{}(text);
  }
};

// A hash map keyed by text (ids, addresses); no order.
template <class T>
using TextMap = std::unordered_map<std::string, T, TextHash, std::equal_to<>>;

// A hash set of texts; no order.
using TextSet = std::unordered_set<std::string, TextHash, std::equal_to<>>;

}  // namespace kestrel::app
