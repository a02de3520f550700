#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace kestrel::ui {

// The spinner's frames; every spinner on the screen shows the same one, chosen by the tick
// counter, so they turn together and stand still when nothing advances the counter.
inline constexpr std::array<std::string_view, 10> spinner_frames{"⠋", "⠙", "⠹", "⠸", "⠼",
                                                                 "⠴", "⠦", "⠧", "⠇", "⠏"};

constexpr std::string_view spinner(std::size_t tick) { return spinner_frames[tick % spinner_frames.size()]; }

// Drawn after the last typed character of an input line; there is no hardware cursor.
inline constexpr std::string_view text_cursor = "▏";

}  // namespace kestrel::ui
