#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "app/alternative_of.hpp"
#include "platform/image/image.hpp"
#include "types/attachment.hpp"

namespace kestrel::app {

// A number no other call of the process gets (from any thread).
std::uint64_t next_picture_serial();

// The state of one attachment address in the image store. Ready and Failed are final, but a
// ready picture no screen wants may be dropped from the store, to be fetched again when wanted.
struct ImageEntry {
  struct Loading {
    friend bool operator==(Loading, Loading) = default;
  };
  struct Failed {
    std::string error;
    friend bool operator==(const Failed&, const Failed&) = default;
  };
  struct Ready {
    image::Image image;
    std::uint64_t wanted_at = 0;  // the image pass that last wanted it (`App::image_passes`)
    // What drawing knows the picture by (image::PictureCache): its own, shared only by copies of
    // this entry, so a picture decoded where another was freed is never taken for it.
    std::uint64_t serial = next_picture_serial();
    // The same picture: the serial names it, it is not part of it.
    friend bool operator==(const Ready& a, const Ready& b) {
      return a.image == b.image && a.wanted_at == b.wanted_at;
    }
  };
  using Kind = std::variant<Loading, Failed, Ready>;
  ImageEntry() = default;
  template <alternative_of<Kind> P>
  ImageEntry(P&& payload) : kind(std::forward<P>(payload)) {}
  Kind kind;
  friend bool operator==(const ImageEntry&, const ImageEntry&) = default;
};

// What an attachment's record declares of its file, none of it sure to be there: enough to
// refuse, before its download, a picture that the download or the decoder would refuse.
struct DeclaredPicture {
  std::optional<std::uint32_t> width;
  std::optional<std::uint32_t> height;
  std::optional<std::uint64_t> size;  // bytes
  friend bool operator==(const DeclaredPicture&, const DeclaredPicture&) = default;
};

inline DeclaredPicture declared_picture(const types::Attachment& attachment) {
  return {attachment.width, attachment.height, attachment.size};
}

// Where a fetched picture is drawn, which sets the size it is decoded at: the store keeps its
// pictures at the size the message list draws them, and the viewer's larger one is held apart.
enum class ImageUse : std::uint8_t { Inline, Viewer };

// The picture the image viewer shows, decoded at the viewer's size, for the address it was asked
// for; held only while the viewer shows that address.
struct ViewerPicture {
  std::string url;
  ImageEntry entry;  // Loading while its download runs
  friend bool operator==(const ViewerPicture&, const ViewerPicture&) = default;
};

}  // namespace kestrel::app
