/*
 * Builds the options popup as a fixed table of rows. Each row pairs a label with a function that
 * shows the current setting as text and a function that changes it in place, by toggling a flag or
 * stepping a mode or delay through a cycle. option_rows hands out a span over that one static
 * table, so every caller sees the same rows in the same order.
 */
#include "app/option_rows.hpp"

#include <cstdint>

#include <fmt/format.h>

namespace kestrel::app {
namespace {

std::string on_off(bool on) { return on ? "ON" : "OFF"; }

std::string image_mode_text(ImageMode mode) {
  switch (mode) {
    case ImageMode::Auto: return "Auto (safe — falls back to halfblock)";
    case ImageMode::Halfblock: return "Halfblock (ASCII-style, works everywhere)";
    case ImageMode::Kitty: return "Kitty graphics (opt-in — only on Kitty)";
  }
  return {};
}

// Cycles Auto, Halfblock, Kitty and back to Auto; the return after the switch gives Auto for a
// value that is none of the enumerators.
ImageMode next_image_mode(ImageMode mode) {
  switch (mode) {
    case ImageMode::Auto: return ImageMode::Halfblock;
    case ImageMode::Halfblock: return ImageMode::Kitty;
    case ImageMode::Kitty: return ImageMode::Auto;
  }
  return ImageMode::Auto;
}

// Under a minute shows seconds, else whole minutes rounded down: 45 gives "45 sec", 90 gives "1
// min", 600 gives "10 min".
std::string ttl_text(std::uint64_t secs) {
  return secs < 60 ? fmt::format("{} sec", secs) : fmt::format("{} min", secs / 60);
}

// The delay steps through 5, 10 and 30 minutes, then back to 1.
std::uint64_t next_ttl(std::uint64_t secs) {
  // A value between steps goes to the next step up: the default 600 goes to 1800, 45 goes to 300,
  // and anything from 1800 up wraps to 60.
  if (secs < 300) return 300;
  if (secs < 600) return 600;
  if (secs < 1800) return 1800;
  return 60;
}

// Captureless lambdas convert to the plain function pointers that OptionRow holds, which lets the
// table be constexpr.
constexpr OptionRow rows[] = {
    {"Images enabled", [](const Settings& s) { return on_off(s.images_enabled); },
     [](Settings& s) { s.images_enabled = !s.images_enabled; }},
    {"Image mode", [](const Settings& s) { return image_mode_text(s.image_mode); },
     [](Settings& s) { s.image_mode = next_image_mode(s.image_mode); }},
    {"Opsec auto-delete", [](const Settings& s) { return on_off(s.opsec_auto_delete); },
     [](Settings& s) { s.opsec_auto_delete = !s.opsec_auto_delete; }},
    {"Opsec TTL", [](const Settings& s) { return ttl_text(s.opsec_ttl_secs); },
     [](Settings& s) { s.opsec_ttl_secs = next_ttl(s.opsec_ttl_secs); }},
    {"OpenPGP mode",
     [](const Settings& s) { return std::string(s.pgp_mode ? "ON  (coming soon — keys not yet wired)" : "OFF"); },
     [](Settings& s) { s.pgp_mode = !s.pgp_mode; }},
};

}  // namespace

// The span points at the static table, so it stays valid for the whole run.
OptionRows option_rows() { return rows; }

}  // namespace kestrel::app
