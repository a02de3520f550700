/*
 * Chooses the encoder by protocol: Kitty pictures get an id from picture_id and the tmux flag, and
 * any other protocol falls back to half blocks. The host overload first calls
 * prepare_tmux_passthrough and forwards its answer as that flag.
 */
#include "platform/image/picture.hpp"

#include "platform/image/picture_id.hpp"

namespace kestrel::image {

Result<Picture> encode_picture(const Image& picture, CellRect target, Protocol protocol,
                               const ProcessHost& host) {
  return encode_picture(picture, target, protocol, prepare_tmux_passthrough(host));
}

Result<Picture> encode_picture(const Image& picture, CellRect target, Protocol protocol, bool in_tmux) {
  if (protocol == Protocol::Kitty) {
    auto kitty = encode_kitty(picture, target, picture_id(picture, target), in_tmux);
    if (!kitty) return std::move(kitty).error();
    return Picture{std::move(*kitty)};
  }
  auto half_block = encode_half_block(picture, target);
  if (!half_block) return std::move(half_block).error();
  return Picture{std::move(*half_block)};
}

}  // namespace kestrel::image
