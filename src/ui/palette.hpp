#pragma once

#include "platform/tui/style.hpp"

// The colours of the main screen, named by role. There are no themes: every drawing function
// takes its colours from here, so a role looks the same in every pane and popup.
namespace kestrel::ui::palette {

inline constexpr tui::Color text = tui::Color::hex(0xDBDEE1);
inline constexpr tui::Color muted = tui::Color::hex(0x949BA4);
inline constexpr tui::Color accent = tui::Color::hex(0x5865F2);
inline constexpr tui::Color red = tui::Color::hex(0xED4245);
inline constexpr tui::Color green = tui::Color::hex(0x23A55A);
inline constexpr tui::Color amber = tui::Color::hex(0xFAA61A);
inline constexpr tui::Color orange = tui::Color::hex(0xC87832);
inline constexpr tui::Color selection_bg = tui::Color::hex(0x36393F);
inline constexpr tui::Color pane_bg = tui::Color::hex(0x2B2D31);
inline constexpr tui::Color composer_bg = tui::Color::hex(0x313338);
inline constexpr tui::Color button_bg = tui::Color::hex(0x3C3E44);
inline constexpr tui::Color white = tui::Color::white();
// 24-bit like the rest: terminals may show the named black in bold as their bright black, a grey.
inline constexpr tui::Color black = tui::Color::hex(0x000000);

// A highlighted row of a focused list or popup.
inline constexpr tui::Style selected_row = tui::Style{}.foreground(white).background(accent).bold();

}  // namespace kestrel::ui::palette
