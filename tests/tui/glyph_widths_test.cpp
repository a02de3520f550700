#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/graphemes.hpp"
#include "platform/tui/diff.hpp"
#include "support/screen_model.hpp"

namespace kestrel::tui {
namespace {

using Widths = test::ScreenModel::Widths;

// Every non-ASCII cluster that the program's own texts hold, with the cells it takes as the
// program counts it and as tmux 3.3a and kitty 0.26 draw it (measured: the cursor's column after
// printing it, and kitty's screen with Debian 12's fonts). A glyph of text presentation such as
// U+1F5BC or U+1F399 is one column to all three but has no one-cell picture in kitty (nor in
// xterm), and VS16 widens it for the program and kitty but not for tmux (nor xterm), so
// pictographs are taken in their default emoji presentation, two columns everywhere.
struct Glyph {
  std::string_view glyph;
  int ours, tmux, kitty;
};
constexpr Glyph drawn_glyphs[] = {
    // punctuation and marks of the prose
    {"·", 1, 1, 1}, {"—", 1, 1, 1}, {"•", 1, 1, 1}, {"…", 1, 1, 1}, {"›", 1, 1, 1}, {"¯", 1, 1, 1}, {"°", 1, 1, 1}, {"×", 1, 1, 1},
    // arrows, keys and state marks
    {"→", 1, 1, 1}, {"↳", 1, 1, 1}, {"↵", 1, 1, 1}, {"⌥", 1, 1, 1}, {"▲", 1, 1, 1}, {"▾", 1, 1, 1}, {"○", 1, 1, 1}, {"●", 1, 1, 1},
    {"◐", 1, 1, 1}, {"♪", 1, 1, 1}, {"⚠", 1, 1, 1}, {"✎", 1, 1, 1}, {"✓", 1, 1, 1}, {"✗", 1, 1, 1}, {"□", 1, 1, 1},
    // borders, the start-up logo, bars, the text cursor and half blocks
    {"─", 1, 1, 1}, {"━", 1, 1, 1}, {"│", 1, 1, 1}, {"┌", 1, 1, 1}, {"┐", 1, 1, 1}, {"└", 1, 1, 1}, {"┘", 1, 1, 1},
    {"├", 1, 1, 1}, {"┬", 1, 1, 1}, {"┻", 1, 1, 1}, {"╯", 1, 1, 1}, {"╰", 1, 1, 1}, {"╴", 1, 1, 1}, {"╵", 1, 1, 1},
    {"╶", 1, 1, 1}, {"╷", 1, 1, 1}, {"▀", 1, 1, 1}, {"▄", 1, 1, 1}, {"█", 1, 1, 1}, {"▍", 1, 1, 1}, {"▎", 1, 1, 1},
    {"▏", 1, 1, 1}, {"░", 1, 1, 1},
    // the spinner
    {"⠋", 1, 1, 1}, {"⠙", 1, 1, 1}, {"⠹", 1, 1, 1}, {"⠸", 1, 1, 1}, {"⠼", 1, 1, 1}, {"⠴", 1, 1, 1}, {"⠦", 1, 1, 1},
    {"⠧", 1, 1, 1}, {"⠇", 1, 1, 1}, {"⠏", 1, 1, 1},
    // the faces of the slash commands
    {"゜", 2, 2, 2}, {"ツ", 2, 2, 2}, {"ノ", 2, 2, 2}, {"︵", 2, 2, 2},
    // pictographs: channel kinds, system messages, attachments, the call popup
    {"✨", 2, 2, 2}, {"📁", 2, 2, 2}, {"📋", 2, 2, 2}, {"📌", 2, 2, 2}, {"📎", 2, 2, 2}, {"📞", 2, 2, 2},
    {"📣", 2, 2, 2}, {"📷", 2, 2, 2}, {"📹", 2, 2, 2}, {"🎤", 2, 2, 2}, {"🔇", 2, 2, 2}, {"🔈", 2, 2, 2},
    {"🔊", 2, 2, 2}, {"🔒", 2, 2, 2}, {"🔴", 2, 2, 2},
};

// The texts of string and character literals of a C++ source, comments left out.
std::vector<std::string_view> literals(std::string_view src) {
  std::vector<std::string_view> out;
  const auto is_word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  for (std::size_t i = 0; i < src.size(); ++i) {
    if (src.substr(i, 2) == "//") {
      i = src.find('\n', i);
      if (i == std::string_view::npos) break;
    } else if (src.substr(i, 2) == "/*") {
      i = src.find("*/", i + 2) + 1;
    } else if (src.substr(i, 2) == "R\"" && (i == 0 || !is_word(src[i - 1]))) {
      const std::size_t open = src.find('(', i);
      const std::string close = ")" + std::string(src.substr(i + 2, open - i - 2)) + "\"";
      const std::size_t end = src.find(close, open);
      out.push_back(src.substr(open + 1, end - open - 1));
      i = end + close.size() - 1;
    } else if (src[i] == '"' || (src[i] == '\'' && (i == 0 || !std::isxdigit(static_cast<unsigned char>(src[i - 1]))))) {
      // A quote after a digit separates digits (1'000); U'x' and u8'x' are literals.
      std::size_t j = i + 1;
      while (j < src.size() && src[j] != src[i]) j += src[j] == '\\' ? 2 : 1;
      out.push_back(src.substr(i + 1, j - i - 1));
      i = j;
    }
  }
  return out;
}

// The non-ASCII clusters of every literal under src/, with a file that holds each.
std::map<std::string, std::string> glyphs_in_sources() {
  std::map<std::string, std::string> found;
  const std::filesystem::path src = std::filesystem::path(KESTREL_TESTS_DIR).parent_path() / "src";
  for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".cpp" && ext != ".hpp") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (const std::string_view literal : literals(text)) {
      if (std::all_of(literal.begin(), literal.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        continue;
      for (const text::Grapheme g : text::graphemes(literal))
        if (static_cast<unsigned char>(g.text[0]) >= 0x80) found.emplace(g.text, entry.path().lexically_relative(src).string());
    }
  }
  return found;
}

TEST(GlyphWidths, EveryNonAsciiTextOfTheSourcesIsInTheTable) {
  std::set<std::string_view> listed;
  for (const Glyph& g : drawn_glyphs) listed.insert(g.glyph);
  const auto found = glyphs_in_sources();
  EXPECT_GT(found.size(), 40u) << "the sources were not read";
  for (const auto& [glyph, file] : found) {
    EXPECT_TRUE(listed.contains(glyph)) << "\"" << glyph << "\" in " << file
                                        << " is not in drawn_glyphs: measure it in tmux and kitty and add it";
  }
}

// A pane row as the program draws it: a border, the glyph, a blank and a word, a border; all
// on the pane's background, so every cell is written.
struct Row {
  Buffer buffer{Rect{0, 0, 10, 1}};
  int glyph_x = 1, after = 0;  // where the glyph is, the first cell after it
};

Row row_with(std::string_view glyph) {
  Row row;
  const Style pane = bg(Color::hex(0x2B2D31));
  row.buffer.set_style(row.buffer.area(), pane);
  row.buffer.set_symbol(0, 0, "│", pane);
  row.after = row.buffer.set_string(1, 0, glyph, pane, 4);
  row.buffer.set_string(row.after, 0, " name", pane, 9 - row.after);
  row.buffer.set_symbol(9, 0, "│", pane);
  return row;
}

// What the terminal shows of that row after the frame's bytes: the glyph whole in its cell and
// every cell after it as the buffer has it.
::testing::AssertionResult row_intact(std::string_view glyph, Widths widths) {
  const Row row = row_with(glyph);
  test::ScreenModel model(10, 1, widths);
  model.feed(frame_update(Buffer(row.buffer.area()), {}, row.buffer, {}, true));
  if (!model.understood()) return ::testing::AssertionFailure() << model.unknown();
  const Buffer& shown = model.screen();
  if (shown.at(row.glyph_x, 0).symbol != glyph)
    return ::testing::AssertionFailure() << "the glyph's cell shows \"" << shown.at(row.glyph_x, 0).symbol << "\"";
  for (int x = row.after; x < 10; ++x) {
    if (shown.at(x, 0).symbol != row.buffer.at(x, 0).symbol)
      return ::testing::AssertionFailure() << "column " << x << " shows \"" << shown.at(x, 0).symbol << "\"";
  }
  return ::testing::AssertionSuccess();
}

TEST(GlyphWidths, EveryDrawnGlyphTakesTheSameCellsInTheProgramTmuxAndKitty) {
  const test::ScreenModel tmux(1, 1, Widths::Tmux), kitty(1, 1, Widths::Kitty);
  for (const Glyph& g : drawn_glyphs) {
    SCOPED_TRACE(g.glyph);
    EXPECT_EQ(text::grapheme_width(g.glyph), g.ours);
    EXPECT_EQ(tmux.columns(g.glyph), g.tmux);
    EXPECT_EQ(kitty.columns(g.glyph), g.kitty);
    EXPECT_TRUE(g.ours == g.tmux && g.ours == g.kitty) << "counted apart: pad it or draw another form";
    for (const Widths w : {Widths::Ours, Widths::Tmux, Widths::Kitty}) {
      EXPECT_TRUE(row_intact(g.glyph, w)) << "in terminal model " << static_cast<int>(w);
    }
  }
}

// The models against what the terminals were measured to do with clusters they count apart, and
// the row check against the forms the program drew before.
TEST(GlyphWidths, TheTerminalModelsCountClustersAsTheTerminalsDo) {
  const struct {
    const char* name;
    std::string_view cluster;
    int ours, tmux, kitty;
  } cases[] = {
      {"frame with picture, text presentation", "\U0001F5BC", 1, 1, 2},
      {"studio microphone, text presentation", "\U0001F399", 1, 1, 2},
      {"frame with picture and VS16", "\U0001F5BC\uFE0F", 2, 1, 2},
      {"heart and VS16", "\u2764\uFE0F", 2, 1, 2},
      {"thumbs up and a skin tone", "\U0001F44D\U0001F3FD", 2, 4, 2},
      {"a ZWJ family", "\U0001F468\u200D\U0001F469\u200D\U0001F467", 2, 2, 6},
      {"a flag", "\U0001F1EB\U0001F1F7", 2, 2, 2},
      {"e and a combining acute", "e\u0301", 1, 1, 1},
  };
  const test::ScreenModel tmux(1, 1, Widths::Tmux), kitty(1, 1, Widths::Kitty);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text::grapheme_width(c.cluster), c.ours);
    EXPECT_EQ(tmux.columns(c.cluster), c.tmux);
    EXPECT_EQ(kitty.columns(c.cluster), c.kitty);
  }
  EXPECT_FALSE(row_intact("\U0001F5BC", Widths::Kitty));
  EXPECT_FALSE(row_intact("\U0001F399", Widths::Kitty));
  EXPECT_TRUE(row_intact("\U0001F5BC", Widths::Tmux));
}

}  // namespace
}  // namespace kestrel::tui
