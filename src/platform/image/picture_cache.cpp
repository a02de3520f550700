/*
 * Keeps one encoding per key across frames. picture tries an exact key first; for Kitty it then
 * reuses a same-sized encoding from another position, and only after that does it encode.
 * end_frame drops what the frame did not touch and clears the marks for the next frame.
 */
#include "platform/image/picture_cache.hpp"

#include <algorithm>
#include <optional>

namespace kestrel::image {
namespace {

// A Kitty encoding holds no position: the data kept for a picture drawn elsewhere in a
// rectangle of the same size serves where it is now, as the same image.
std::optional<Result<Picture>> moved_kitty(const Result<Picture>& encoded, CellRect target) {
  // A failed encoding is not carried over, so the picture is encoded again at its new place.
  if (!encoded) return std::nullopt;
  const auto* kitty = std::get_if<KittyPicture>(&*encoded);
  if (!kitty) return std::nullopt;
  KittyPicture moved = *kitty;
  moved.area.x = target.x;
  moved.area.y = target.y;
  return Result<Picture>(Picture{std::move(moved)});
}

}  // namespace

const Result<Picture>& PictureCache::picture(std::uint64_t serial, const Image& picture, CellRect target,
                                             Protocol protocol, const ProcessHost& host) {
  // prepare_tmux_passthrough runs on every call, hits included, since its answer is part of the
  // key.
  const Key key{serial, addressable(target), protocol, prepare_tmux_passthrough(host)};
  const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.key == key; });
  if (found != entries_.end()) {
    found->used = true;
    return found->encoded;
  }
  if (protocol == Protocol::Kitty) {
    const auto same_size = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
      return e.key.serial == key.serial && e.key.protocol == key.protocol && e.key.in_tmux == key.in_tmux &&
             e.key.target.width == key.target.width && e.key.target.height == key.target.height;
    });
    if (same_size != entries_.end()) {
      if (auto moved = moved_kitty(same_size->encoded, key.target)) {
        // push_back may reallocate the vector, so references returned by earlier calls can dangle.
        // The one returned is the newest entry.
        entries_.push_back({key, std::move(*moved), true});
        return entries_.back().encoded;
      }
    }
  }
  ++encodings_;
  entries_.push_back({key, encode_picture(picture, key.target, protocol, key.in_tmux), true});
  return entries_.back().encoded;
}

void PictureCache::end_frame() {
  // Erase first, then clear the marks. Clearing first would make every entry look unused and drop
  // them all.
  std::erase_if(entries_, [](const Entry& e) { return !e.used; });
  for (Entry& e : entries_) e.used = false;
}

}  // namespace kestrel::image
