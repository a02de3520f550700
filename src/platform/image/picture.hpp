#pragma once

#include <cstdint>
#include <variant>

#include "platform/error/result.hpp"
#include "platform/image/fit.hpp"
#include "platform/image/half_block.hpp"
#include "platform/image/image.hpp"
#include "platform/image/kitty.hpp"
#include "platform/image/tmux.hpp"

namespace kestrel::image {

enum class Protocol : std::uint8_t { HalfBlock, Kitty };

using Picture = std::variant<HalfBlockPicture, KittyPicture>;

// One picture drawn for one frame: inside tmux, first lets graphics through it (once per call,
// its outcome ignored); then fits `picture` into `target` and encodes it, a Kitty picture under
// an id of its pixels and rectangle (picture_id) and wrapped for tmux passthrough exactly when inside tmux. Nothing is cached.
Result<Picture> encode_picture(const Image& picture, CellRect target, Protocol protocol,
                               const ProcessHost& host = system_host());

}  // namespace kestrel::image
