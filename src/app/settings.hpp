#pragma once

#include <cstdint>

namespace kestrel::app {

// How inline images are drawn.
enum class ImageMode : std::uint8_t { Auto = 0, Halfblock = 1, Kitty = 2 };

// The per-account options; held in memory only, so every session starts from these defaults.
struct Settings {
  std::uint64_t opsec_ttl_secs = 600;  // age at which the timed auto-delete removes an own message
  ImageMode image_mode = ImageMode::Halfblock;
  bool images_enabled = true;
  bool opsec_auto_delete = false;
  bool pgp_mode = false;
  friend bool operator==(const Settings&, const Settings&) = default;
};

}  // namespace kestrel::app
