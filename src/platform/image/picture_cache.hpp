#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/error/result.hpp"
#include "platform/image/picture.hpp"

namespace kestrel::image {

// The pictures the frames drew, encoded, kept so that a frame encodes only what the frame
// before it did not draw: scaling and encoding a picture costs milliseconds, far more than the
// rest of a frame. An encoding is known by the picture's serial (a number no other picture of
// the process has, so pixels freed and others decoded in their place are never taken for
// them), the target cells, the protocol and the tmux wrapping. A Kitty picture that moved (the
// message list scrolled) keeps the data of its old place: it is not encoded again.
class PictureCache {
 public:
  // Inside tmux, first lets graphics through it (as encode_picture does); then the encoding of
  // `picture`, known by `serial`, into `target`: the one kept from the frame before when it drew
  // the same, else made now. The reference holds until the next call.
  const Result<Picture>& picture(std::uint64_t serial, const Image& picture, CellRect target, Protocol protocol,
                                 const ProcessHost& host = system_host());

  // Ends a frame: the encodings it did not use are dropped.
  void end_frame();

  std::size_t size() const { return entries_.size(); }
  // How many encodings were made, in all: what a frame that changed nothing must not add to.
  std::uint64_t encodings() const { return encodings_; }

 private:
  struct Key {
    std::uint64_t serial = 0;
    CellRect target;
    Protocol protocol = Protocol::HalfBlock;
    bool in_tmux = false;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct Entry {
    Key key;
    Result<Picture> encoded;
    bool used = false;  // by the frame being drawn
  };

  std::vector<Entry> entries_;  // a screen holds a handful of pictures: a scan beats a hash
  std::uint64_t encodings_ = 0;
};

}  // namespace kestrel::image
