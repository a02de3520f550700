#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/alternative_of.hpp"

namespace kestrel::app {

// A decoded picture: `height` rows of `width` pixels, four bytes each (red, green, blue,
// alpha), rows top to bottom without padding. The image layer produces it; drawing reads it.
struct DecodedImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes
  friend bool operator==(const DecodedImage&, const DecodedImage&) = default;
};

// The state of one attachment address in the image store. Ready and Failed are final.
struct ImageEntry {
  struct Loading {
    friend bool operator==(Loading, Loading) = default;
  };
  struct Failed {
    std::string error;
    friend bool operator==(const Failed&, const Failed&) = default;
  };
  struct Ready {
    DecodedImage image;
    friend bool operator==(const Ready&, const Ready&) = default;
  };
  using Kind = std::variant<Loading, Failed, Ready>;
  ImageEntry() = default;
  template <alternative_of<Kind> P>
  ImageEntry(P&& payload) : kind(std::forward<P>(payload)) {}
  Kind kind;
  friend bool operator==(const ImageEntry&, const ImageEntry&) = default;
};

}  // namespace kestrel::app
