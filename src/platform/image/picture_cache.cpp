#include "platform/image/picture_cache.hpp"

#include <algorithm>

namespace kestrel::image {

const Result<Picture>& PictureCache::picture(std::uint64_t serial, const Image& picture, CellRect target,
                                             Protocol protocol, const ProcessHost& host) {
  const Key key{serial, addressable(target), protocol, prepare_tmux_passthrough(host)};
  const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.key == key; });
  if (found != entries_.end()) {
    found->used = true;
    return found->encoded;
  }
  ++encodings_;
  entries_.push_back({key, encode_picture(picture, key.target, protocol, key.in_tmux), true});
  return entries_.back().encoded;
}

void PictureCache::end_frame() {
  std::erase_if(entries_, [](const Entry& e) { return !e.used; });
  for (Entry& e : entries_) e.used = false;
}

}  // namespace kestrel::image
