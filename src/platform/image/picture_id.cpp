/*
 * Hashes the pixel bytes, then mixes in the picture's size and its fitted columns and rows, and
 * folds the 64-bit hash down to 32 bits. The target's position never enters the hash, so a picture
 * that moves keeps its id.
 */
#include "platform/image/picture_id.hpp"

#include <functional>
#include <string_view>

namespace kestrel::image {

std::uint32_t picture_id(const Image& picture, CellRect target) {
  const std::string_view pixels(reinterpret_cast<const char*>(picture.rgba.data()), picture.rgba.size());
  std::uint64_t h = std::hash<std::string_view>{}(pixels);
  const Fit fit = fit_into(picture.width, picture.height, target.width, target.height);
  for (std::uint64_t part : {std::uint64_t{picture.width}, std::uint64_t{picture.height}, std::uint64_t{fit.columns},
                             std::uint64_t{fit.rows}})
    h = (h ^ part) * 0x100000001B3ULL + (h >> 29);
  const auto id = static_cast<std::uint32_t>(h ^ (h >> 32));
  return id == 0 ? 1 : id;  // 0 means "no id" to the terminal
}

}  // namespace kestrel::image
