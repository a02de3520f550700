#pragma once

#include <cstdint>

namespace kestrel::app {

// The keyboard mode.
enum class Mode : std::uint8_t { Normal = 0, Insert = 1, Command = 2 };

// The focused pane, left to right.
enum class Pane : std::uint8_t { Servers = 0, Channels = 1, Messages = 2, Members = 3 };

}  // namespace kestrel::app
