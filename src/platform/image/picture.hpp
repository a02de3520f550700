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

// Fits `picture` into `target` and encodes it, a Kitty picture under an id of its pixels and
// rectangle (picture_id), wrapped for tmux passthrough when `in_tmux`.
Result<Picture> encode_picture(const Image& picture, CellRect target, Protocol protocol, bool in_tmux);

// The same for drawing through `host`: inside tmux, first lets graphics through it (asked for
// once per host, its outcome ignored), and wraps Kitty pictures for it.
Result<Picture> encode_picture(const Image& picture, CellRect target, Protocol protocol,
                               const ProcessHost& host = system_host());

}  // namespace kestrel::image
