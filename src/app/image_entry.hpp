#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "app/alternative_of.hpp"
#include "platform/image/image.hpp"

namespace kestrel::app {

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
    friend bool operator==(const Ready&, const Ready&) = default;
  };
  using Kind = std::variant<Loading, Failed, Ready>;
  ImageEntry() = default;
  template <alternative_of<Kind> P>
  ImageEntry(P&& payload) : kind(std::forward<P>(payload)) {}
  Kind kind;
  friend bool operator==(const ImageEntry&, const ImageEntry&) = default;
};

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
