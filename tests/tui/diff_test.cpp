#include "platform/tui/diff.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <utility>

#include "platform/text/graphemes.hpp"
#include "platform/text/utf8.hpp"
#include "platform/tui/block.hpp"
#include "platform/tui/paragraph.hpp"
#include "platform/tui/surface.hpp"
#include "support/buffer_view.hpp"
#include "support/screen_model.hpp"
#include "support/test_backend.hpp"

namespace kestrel::tui {
namespace {

const Color accent = Color::hex(0x5865F2);
const Color pane = Color::hex(0x2B2D31);

// A small screen with borders, colours and wide characters: `n` changes one word.
void paint_screen(Frame& f, int n) {
  const Block block = Block::bordered().title(Line(" kestrel ", fg(Color::white()).bold())).style(bg(pane));
  block.render(f.area(), f.buffer());
  const std::string word = n % 2 ? "日本" : "abcd";
  Paragraph(Text{Line({Span("hello ", fg(accent)), Span(word, Style{}.italic())}), Line("😀 x")})
      .render(block.inner(f.area()), f.buffer());
}

std::unique_ptr<Surface> surface_over(test::TestBackend& backend) {
  auto s = Surface::create(backend);
  EXPECT_TRUE(s);
  return std::move(s).value();
}

TEST(Diff, AnUnchangedFrameWritesNothing) {
  test::TestBackend backend(20, 4);
  auto surface = surface_over(backend);
  ASSERT_TRUE(surface->draw([](Frame& f) { paint_screen(f, 0); }));
  ASSERT_EQ(backend.writes().size(), 1u);
  ASSERT_TRUE(surface->draw([](Frame& f) { paint_screen(f, 0); }));
  EXPECT_EQ(backend.writes().size(), 1u);
}

TEST(Diff, OneChangedCellWritesOnlyThatCell) {
  test::TestBackend backend(20, 4);
  auto surface = surface_over(backend);
  ASSERT_TRUE(surface->draw([](Frame& f) { f.buffer().set_string(0, 0, "abc", {}, 3); }));
  ASSERT_TRUE(surface->draw([](Frame& f) { f.buffer().set_string(0, 0, "axc", {}, 3); }));
  EXPECT_EQ(backend.last_write(), "\x1b[1;2Hx");
  EXPECT_EQ(backend.last_write().size(), 7u);
  ASSERT_TRUE(surface->draw([](Frame& f) { f.buffer().set_string(0, 0, "axc", fg(accent).bold(), 3); }));
  // Three styled cells in a row: one cursor move, one attribute change, one reset at the end.
  EXPECT_EQ(backend.last_write(), "\x1b[1;1H\x1b[1;38;2;88;101;242maxc\x1b[0m");
}

TEST(Diff, TurningAnAttributeOffResetsAndSetsTheColoursAgain) {
  Buffer prev(Rect{0, 0, 2, 1}), next(Rect{0, 0, 2, 1});
  next.set_string(0, 0, "a", fg(accent).bold(), 1);
  next.set_string(1, 0, "b", fg(accent), 1);
  std::string out;
  write_cells_diff(prev, next, {}, out);
  EXPECT_EQ(out, "\x1b[1;1H\x1b[1;38;2;88;101;242ma\x1b[0;38;2;88;101;242mb\x1b[0m");
}

TEST(Diff, ASizeChangeRepaintsEverything) {
  test::TestBackend backend(20, 4);
  auto surface = surface_over(backend);
  ASSERT_TRUE(surface->draw([](Frame& f) { paint_screen(f, 0); }));
  const std::size_t first = backend.last_write().size();
  backend.resize(22, 5);
  ASSERT_TRUE(surface->draw([](Frame& f) { paint_screen(f, 0); }));
  EXPECT_EQ(backend.last_write().rfind("\x1b[0m\x1b[2J", 0), 0u);
  EXPECT_GT(backend.last_write().size(), first);
  EXPECT_TRUE(backend.model().understood()) << backend.model().unknown();
  EXPECT_EQ(test::rows(backend.model().screen()), test::rows(surface->shown()));
}

// Whatever sequence of frames is drawn, a terminal fed the output shows the last frame.
TEST(Diff, TheScreenFollowsEveryFrame) {
  test::TestBackend backend(24, 6);
  auto surface = surface_over(backend);
  std::mt19937 rng(7);
  // Among them clusters too long to be kept in the cell itself: a family of four and a pile of
  // combining marks.
  const char* words[] = {"a",      "日本", "😀",  "e\u0301", "wide語", "  ", "x y", "👨‍👩‍👧‍👦",
                         "o\u0301\u0302\u0303\u0304\u0305\u0306\u0307\u0308\u0309\u030a\u030b\u030c!"};
  constexpr unsigned word_count = std::size(words);
  const Style styles[] = {{}, fg(accent), bg(pane).bold(), Style{}.italic(), fg(Color::white()).background(Color::black())};
  for (int frame = 0; frame < 200; ++frame) {
    ASSERT_TRUE(surface->draw([&](Frame& f) {
      for (int k = 0; k < 12; ++k) {
        const int x = static_cast<int>(rng() % 24), y = static_cast<int>(rng() % 6);
        f.buffer().set_string(x, y, words[rng() % word_count], styles[rng() % 5], static_cast<int>(rng() % 6));
      }
      if (frame % 5 == 0) {
        const Rect popup{static_cast<int>(rng() % 20), static_cast<int>(rng() % 4), 5, 2};
        Clear{}.render(popup, f.buffer());
        Block::bordered().border_style(fg(accent)).render(popup, f.buffer());
      }
    }));
    ASSERT_TRUE(backend.model().understood()) << backend.model().unknown();
    ASSERT_EQ(test::rows(backend.model().screen()), test::rows(surface->shown())) << "frame " << frame;
    // A continuation cell shows its wide neighbour's look, so only its symbol counts; a blank
    // shows only its background.
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 24; ++x) {
        const Cell& cell = surface->shown().at(x, y);
        if (cell.continuation()) continue;
        const auto on_screen = test::look_at(backend.model().screen(), x, y);
        const auto meant = test::look_at(surface->shown(), x, y);
        if (cell.symbol == " ")
          ASSERT_EQ(on_screen.bg, meant.bg) << "frame " << frame << " cell " << x << "," << y;
        else
          ASSERT_EQ(on_screen, meant) << "frame " << frame << " cell " << x << "," << y;
      }
  }
}

// The rows a terminal that draws emoji sequences one cell wide shows when every cell is in its
// column: such a sequence in its first cell and a blank in the one it leaves unused.
std::vector<std::string> narrow_terminal_rows(const Buffer& buf) {
  std::vector<std::string> out;
  for (int y = 0; y < buf.area().height; ++y) {
    std::string row;
    for (int x = 0; x < buf.area().width; ++x) {
      const Cell& cell = buf.at(x, y);
      if (!cell.continuation()) row += cell.symbol;
      else if (text::scalar_count(buf.at(x - 1, y).symbol) > 1) row += ' ';
    }
    out.push_back(row);
  }
  return out;
}

// Over rows that held other text, a terminal that counts these clusters as one cell still shows
// every later cell in its own column and nothing of the old text: after a change, after a
// change back, and in a full repaint.
TEST(Diff, ClustersTheTerminalCountsNarrowerKeepLaterCellsInTheirColumns) {
  constexpr int width = 36, height = 4;
  const char* texts[] = {
      "I ❤️ this ❤️ a lot ❤️❤️❤️ end",
      "│👍🏽 ok 👨‍👩‍👧 family│",
      "flags 🇳🇴🇯🇵 │ after",
      "日本 ❤️x 😀 │",
  };
  Buffer old(Rect{0, 0, width, height});
  for (int y = 0; y < height; ++y) old.set_string(0, y, std::string(width, static_cast<char>('a' + y)), {}, width);
  Buffer next = old;
  for (int y = 0; y < height; ++y) next.set_string(0, y, texts[y], fg(accent), width);

  test::ScreenModel terminal(width, height, test::ScreenModel::Widths::NarrowSequences);
  terminal.feed(frame_update(Buffer(old.area()), {}, old, {}, true));
  terminal.feed(frame_update(old, {}, next, {}, false));
  ASSERT_TRUE(terminal.understood()) << terminal.unknown();
  EXPECT_EQ(test::rows(terminal.screen()), narrow_terminal_rows(next));

  terminal.feed(frame_update(next, {}, old, {}, false));
  EXPECT_EQ(test::rows(terminal.screen()), test::rows(old));

  test::ScreenModel repainted(width, height, test::ScreenModel::Widths::NarrowSequences);
  repainted.feed(frame_update(old, {}, next, {}, true));
  EXPECT_EQ(test::rows(repainted.screen()), narrow_terminal_rows(next));
}

// A terminal that draws the scalars of "👍🏽" apart spills it over the two cells after it. The
// rest of the row is written again, so what follows it (here a pane border) survives, whether
// the sequence is new or only moved, and wherever the change before it began.
TEST(Diff, AClusterTheTerminalDrawsWiderSpoilsNothingAfterIt) {
  constexpr int width = 22;
  const std::pair<const char*, const char*> rows[] = {
      {"│typed text   │ xyz │", "│typed text 👍🏽│ xyz │"},
      {"│ab 👍🏽 cd     │ xyz │", "│b 👍🏽 cd      │ xyz │"},
      {"│ok           │ xyz │", "│ok 👨‍👩‍👧 👍🏽    │ xyz │"},
  };
  const int height = static_cast<int>(std::size(rows));
  Buffer old(Rect{0, 0, width, height});
  Buffer next(old.area());
  for (int y = 0; y < height; ++y) {
    old.set_string(0, y, rows[y].first, {}, width);
    next.set_string(0, y, rows[y].second, {}, width);
  }
  test::ScreenModel terminal(width, height, test::ScreenModel::Widths::ScalarsApart);
  terminal.feed(frame_update(Buffer(old.area()), {}, old, {}, true));
  terminal.feed(frame_update(old, {}, next, {}, false));
  ASSERT_TRUE(terminal.understood()) << terminal.unknown();
  // The terminal keeps the first scalar of each sequence in the sequence's cells.
  std::vector<std::string> expected;
  for (const std::string& row : test::rows(next)) {
    std::string firsts;
    for (const auto& g : text::graphemes(row))
      firsts += text::scalar_count(g.text) > 1 ? text::to_utf8(text::to_scalars(g.text)[0]) : std::string(g.text);
    expected.push_back(firsts);
  }
  EXPECT_EQ(test::rows(terminal.screen()), expected);
}

// A picture of data `id` at `area`, each of its sequences saying what it does.
Picture picture(Rect area, std::uint64_t id, bool only_while_focused = false) {
  const std::string n = std::to_string(id), at = "@" + std::to_string(area.x) + "," + std::to_string(area.y);
  return {area,
          id,
          std::make_shared<const std::string>("\x1b_Gload " + n + "\x1b\\"),
          "\x1b_Gplace " + n + at + "\x1b\\",
          "\x1b_Ghide " + n + at + "\x1b\\",
          "\x1b_Gunload " + n + "\x1b\\",
          "\x1b_Gclear\x1b\\",
          only_while_focused};
}

// The graphics commands of the last frame, in order; none when the frame wrote nothing.
std::vector<std::string> graphics_of_frame(const test::TestBackend& backend, std::size_t writes_before) {
  std::vector<std::string> out;
  if (backend.writes().size() == writes_before) return out;
  const std::string& update = backend.last_write();
  for (std::size_t at = update.find("\x1b_G"); at != std::string::npos; at = update.find("\x1b_G", at)) {
    const std::size_t end = update.find("\x1b\\", at) + 2;
    out.push_back(update.substr(at + 3, end - at - 5));
    at = end;
  }
  return out;
}

TEST(Diff, PicturesCoverTheirCellsAndAreHiddenFirst) {
  test::TestBackend backend(10, 3);
  auto surface = surface_over(backend);
  const Picture cat = picture({2, 1, 3, 2}, 1);
  auto fill = [](Frame& f, char c) {
    for (int y = 0; y < 3; ++y) f.buffer().set_string(0, y, std::string(10, c), {}, 10);
  };
  ASSERT_TRUE(surface->draw([&](Frame& f) {
    fill(f, 'a');
    f.add_picture(cat);
  }));
  // The text drawn under the picture before it came was blanked; the picture was sent, then
  // placed at its corner, and the cells under it written after it.
  const std::string& first = backend.last_write();
  EXPECT_NE(first.find("\x1b[6Gaaaaa"), std::string::npos);
  const auto placed = first.find(*cat.load + "\x1b[2;3H" + cat.place);
  ASSERT_NE(placed, std::string::npos);
  EXPECT_NE(first.find("\x1b[2;3H   ", placed + 1), std::string::npos);
  EXPECT_EQ(test::rows(backend.model().screen()), test::rows(surface->shown()));

  // Kept as it was: the picture is neither hidden nor placed again, and nothing under it is written.
  ASSERT_TRUE(surface->draw([&](Frame& f) {
    fill(f, 'a');
    f.buffer().set_string(3, 1, "b", {}, 1);
    f.add_picture(cat);
  }));
  EXPECT_EQ(backend.writes().size(), 1u);

  // Moved: the old placement is hidden before anything else, the freed cells are written, the
  // new one placed from the data the terminal holds.
  const Picture moved = picture({6, 0, 2, 1}, 1);
  ASSERT_TRUE(surface->draw([&](Frame& f) {
    fill(f, 'a');
    f.add_picture(moved);
  }));
  const std::string& update = backend.last_write();
  EXPECT_EQ(update.rfind(cat.hide, 0), 0u);
  EXPECT_NE(update.find("\x1b[2;3Haaa"), std::string::npos);
  EXPECT_NE(update.find("\x1b[3;3Haaa"), std::string::npos);
  EXPECT_NE(update.find("\x1b[1;7H" + moved.place), std::string::npos);
  EXPECT_EQ(graphics_of_frame(backend, 1), (std::vector<std::string>{"hide 1@2,1", "place 1@6,0"}));
  EXPECT_EQ(test::rows(backend.model().screen()), test::rows(surface->shown()));

  // A size change clears the screen: what the terminal held is freed, sent and placed again.
  backend.resize(12, 4);
  ASSERT_TRUE(surface->draw([&](Frame& f) { f.add_picture(moved); }));
  EXPECT_EQ(backend.last_write().rfind(moved.unload + "\x1b[0m\x1b[2J" + *moved.load + "\x1b[1;7H" + moved.place, 0), 0u);
}

// A picture's data goes to the terminal once and stays there while frames draw the picture,
// shown or covered by what is drawn after it; a frame that no longer draws it frees it. A size
// change trusts nothing the terminal held.
TEST(Diff, PictureDataIsSentOnceAndFreedWhenNoFrameDrawsIt) {
  const Picture a = picture({0, 0, 2, 1}, 1), a_again = picture({5, 0, 2, 1}, 1), b = picture({0, 2, 2, 1}, 2);
  const auto over_a = [](Frame& f) { f.buffer().set_string(1, 0, "x", {}, 1); };
  struct Step {
    const char* name;
    std::vector<Picture> drawn;
    std::vector<std::string> graphics;  // the frame's graphics commands
    bool cover_a = false;               // text drawn over a after it
    bool resize = false;
  };
  const std::vector<Step> steps = {
      {"first", {a, b}, {"load 1", "place 1@0,0", "load 2", "place 2@0,2"}},
      {"covered", {a, b}, {"hide 1@0,0"}, true},
      {"shown again", {a, b}, {"place 1@0,0"}},
      {"its data in a second place", {a, a_again, b}, {"place 1@5,0"}},
      {"one of the two goes", {a_again, b}, {"hide 1@0,0"}},
      {"no longer drawn", {b}, {"hide 1@5,0", "unload 1"}},
      {"drawn again", {a, b}, {"load 1", "place 1@0,0"}},
      {"resized", {a, b}, {"unload 1", "unload 2", "load 1", "place 1@0,0", "load 2", "place 2@0,2"}, false, true},
  };
  test::TestBackend backend(10, 4);
  auto surface = surface_over(backend);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    if (step.resize) backend.resize(12, 4);
    const std::size_t writes = backend.writes().size();
    ASSERT_TRUE(surface->draw([&](Frame& f) {
      for (const Picture& p : step.drawn) f.add_picture(p);
      if (step.cover_a) over_a(f);
    }));
    EXPECT_EQ(graphics_of_frame(backend, writes), step.graphics);
  }
}

// Inside tmux a pane that loses focus may not be shown (another window, a detached client): its
// pictures leave the terminal and stay out of the frames that follow, whatever they draw, until
// focus comes back; then everything is sent again, for a terminal attached meanwhile has none of
// it, as it is whenever focus is told. Outside tmux an unfocused window is still seen, and focus
// changes nothing.
TEST(Diff, PicturesThatNeedFocusLeaveWithItAndComeBackWhole) {
  struct Step {
    const char* name;
    std::optional<bool> focus;          // the report before the frame, if any
    bool frame_due;                     // what the report answered
    std::vector<std::string> graphics;  // the frame's graphics commands
    bool repaint = false;               // the frame cleared the screen
  };
  const std::vector<Step> inside = {
      {"first", std::nullopt, false, {"load 1", "place 1@0,0", "load 2", "place 2@4,2"}, true},
      {"focus lost", false, true, {"unload 1", "unload 2"}, true},
      {"lost again", false, false, {}},
      {"a frame while away", std::nullopt, false, {}},
      {"focus back", true, true, {"load 1", "place 1@0,0", "load 2", "place 2@4,2"}, true},
      // As at the start in a pane not shown, where nothing was told: tmux may have passed the
      // frames to no terminal.
      {"told it has focus", true, true,
       {"unload 1", "unload 2", "load 1", "place 1@0,0", "load 2", "place 2@4,2"}, true},
  };
  const std::vector<Step> outside = {
      {"first", std::nullopt, false, {"load 1", "place 1@0,0", "load 2", "place 2@4,2"}, true},
      {"focus lost", false, false, {}},
      {"a frame while away", std::nullopt, false, {}},
      {"focus back", true, false, {}},
  };
  for (const bool in_tmux : {true, false}) {
    const Picture a = picture({0, 0, 2, 1}, 1, in_tmux), b = picture({4, 2, 2, 1}, 2, in_tmux);
    test::TestBackend backend(10, 4);
    auto surface = surface_over(backend);
    int frame = 0;
    for (const Step& step : in_tmux ? inside : outside) {
      SCOPED_TRACE(std::string(in_tmux ? "inside tmux: " : "outside tmux: ") + step.name);
      if (step.focus) {
        EXPECT_EQ(surface->focus_changed(*step.focus), step.frame_due);
      }
      const std::size_t writes = backend.writes().size();
      ++frame;  // every frame changes a cell, so every frame writes
      ASSERT_TRUE(surface->draw([&](Frame& f) {
        f.buffer().set_string(8, 0, std::to_string(frame % 10), {}, 1);
        f.add_picture(a);
        f.add_picture(b);
      }));
      EXPECT_EQ(graphics_of_frame(backend, writes), step.graphics);
      EXPECT_EQ(backend.last_write().find("\x1b[2J") != std::string::npos, step.repaint);
      // The cells of a picture left out stay blank; the rest of the screen is what was drawn.
      EXPECT_EQ(test::rows(backend.model().screen()), test::rows(surface->shown()));
    }
  }
}

// What is drawn later lies over what came before: a picture survives what was drawn before it
// and beside it, and is left out of the frame when anything is drawn into its cells after it.
TEST(Diff, APictureSomethingIsDrawnOverAfterItIsLeftOut) {
  const Picture cat = picture({2, 0, 3, 2}, 1);
  const Picture dog = picture({4, 1, 2, 1}, 2);
  struct Case {
    const char* name;
    std::function<void(Frame&)> after;  // drawn once the picture is added
    std::vector<std::string> kept;      // the places of the pictures left in the frame
  };
  const std::vector<Case> cases = {
      {"beside it",
       [](Frame& f) {
         f.buffer().set_string(5, 0, "日x", {}, 3);
         f.buffer().set_string(0, 1, "ab", {}, 2);
       },
       {cat.place}},
      {"text into one cell", [](Frame& f) { f.buffer().set_string(4, 1, "x", {}, 1); }, {}},
      {"a style over a row", [](Frame& f) { f.buffer().set_style({0, 1, 10, 1}, bg(accent)); }, {}},
      {"a clear", [](Frame& f) { f.buffer().reset({3, 0, 1, 1}); }, {}},
      {"a later picture", [&](Frame& f) { f.add_picture(dog); }, {dog.place}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TestBackend backend(10, 3);
    auto surface = surface_over(backend);
    ASSERT_TRUE(surface->draw([&](Frame& f) {
      f.buffer().set_string(0, 0, "日本語です", {}, 10);  // wide glyphs up to the picture's edge
      f.add_picture(cat);
      c.after(f);
    }));
    std::vector<std::string> kept;
    for (const Picture& p : surface->shown_pictures()) kept.push_back(p.place);
    EXPECT_EQ(kept, c.kept);
    std::vector<std::string> placed;
    for (const std::string& raw : backend.model().raw_sequences())
      if (raw.starts_with("\x1b_Gplace")) placed.push_back(raw);
    EXPECT_EQ(placed, c.kept);
    // Either way the screen shows what the buffer holds: the picture's cells blank, the later text.
    EXPECT_EQ(test::rows(backend.model().screen()), test::rows(surface->shown()));
  }
}

}  // namespace
}  // namespace kestrel::tui
