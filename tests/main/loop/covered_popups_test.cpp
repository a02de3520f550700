/*
 * Drives real key handling and real drawing over one App to check that stacked popups never let a
 * hidden one take a key. Each popup is opened first, then each of two popups bound to Control keys
 * is opened over it, then each of six keys is pressed. Before and after that key, the state of
 * every popup is turned into a string and compared. Three helpers map a Popup to the title drawn
 * for it, to the App field that tells whether it is open, and to a string of its own state.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/fixtures.hpp"
#include "input/handle_key.hpp"
#include "input/popup_openers.hpp"
#include "support/buffer_view.hpp"
#include "ui/draw.hpp"

namespace kestrel::main {
namespace {

using namespace app::testing;

// The popups of the table below.
enum class Popup { DeleteQuestion, Options, JobsPanel, Call, ImageViewer, Edit, Finder };
using term::KeyCode;

// The direct message "8" shown with the own message "2" selected, the messages pane focused.
app::App own_message_shown() {
  // Message 2 is written by the same user as app.me. Its two pictures are what the viewer title "
  // image 1/2 · a.png " in title_of counts.
  app::App app;
  app.me = user("42", "me");
  app.dm_channels = {dm("8", "2", {user("7", "ann")})};
  types::Message own = message("2", "8", user("42", "me"));
  own.content = "my own words";
  for (const char* name : {"a.png", "b.png"}) {
    types::Attachment picture;
    picture.filename = name;
    picture.url = std::string("https://cdn/") + name;
    own.attachments.push_back(picture);
  }
  app.messages_by_channel["8"] = {own};
  app.loaded_channels.insert("8");
  app.focus = app::Pane::Messages;
  app.selected_message = "2";
  return app;
}

std::string drawn(const app::App& app) {
  // Draws on a 120 by 35 buffer and joins its rows with newlines, so a test can search the text
  // for a popup's title. The pictures vector only receives what the frame adds, and is then
  // dropped.
  tui::Buffer buf(tui::Rect{0, 0, 120, 35});
  std::vector<tui::Picture> pictures;
  tui::Frame frame(buf, pictures);
  ui::draw(frame, app);
  std::string text;
  for (const std::string& row : test::rows(buf)) text += row + "\n";
  return text;
}

// The title each popup is known by on the screen.
std::string title_of(Popup popup) {
  // Titles keep their padding spaces. The searches below look for this exact drawn text.
  switch (popup) {
    case Popup::DeleteQuestion: return " delete message? ";
    case Popup::Options: return " options · this session ";
    case Popup::JobsPanel: return " background jobs ";
    case Popup::Call: return " voice · Lounge · ";
    case Popup::ImageViewer: return " image 1/2 · a.png ";
    case Popup::Edit: return " edit message ";
    case Popup::Finder: return " find · servers and channels ";
  }
  // Reached only for a value outside the enum, since every enumerator returns inside the switch.
  // It keeps the function from ending without a return.
  return "?";
}

bool is_open(const app::App& app, Popup popup) {
  switch (popup) {
    case Popup::DeleteQuestion: return app.pending_delete.has_value();
    case Popup::Options: return app.options_modal.has_value();
    case Popup::JobsPanel: return app.jobs_panel_open;
    case Popup::Call: return app.voice_modal.has_value();
    case Popup::ImageViewer: return app.image_viewer.has_value();
    case Popup::Edit: return app.editing.has_value();
    case Popup::Finder: return app.finder.has_value();
  }
  return false;
}

// All a popup's own state, so a key that reached it shows as a change.
std::string state_of(const app::App& app, Popup popup) {
  // A closed popup reads "closed" whatever fields it keeps. The test compares with this exact
  // string to tell a popup that a key opened from one it changed.
  if (!is_open(app, popup)) return "closed";
  switch (popup) {
    case Popup::DeleteQuestion: return app.pending_delete->message_id;
    case Popup::Options:
      // Besides the selected row, three settings are folded in, so a key that flipped any of them
      // while options sat covered counts as a change.
      return fmt::format("row {} images {} opsec {} mode {}", *app.options_modal, app.settings.images_enabled,
                         app.settings.opsec_auto_delete, int(app.settings.image_mode));
    case Popup::JobsPanel: return "open";
    case Popup::Call:
      return fmt::format("mute {} deaf {} chat {} {}", app.voice_modal->self_mute, app.voice_modal->self_deaf,
                         app.voice_modal->chat_focus, app.voice_modal->chat_input);
    case Popup::ImageViewer: return fmt::format("at {}", app.image_viewer->index);
    case Popup::Edit: return fmt::format("{} busy {}", app.editing->text, app.editing->form.busy);
    case Popup::Finder: return fmt::format("{} at {}", app.finder->query, app.finder->selected);
  }
  return "?";
}

// A character key with only the Control modifier set, for Ctrl plus a letter.
term::KeyEvent ctrl(char32_t ch) {
  term::KeyEvent key = term::char_key(ch);
  key.modifiers = term::Modifiers::Control;
  return key;
}

// Whatever is open, a key reaches only the popup drawn on top: a popup that another covers
// never acts, and never asks anything of the service. A global key that opens its popup over a
// question closes the question unanswered first.
TEST(CoveredPopups, OnlyThePopupDrawnOnTopTakesAKey) {
  // Each base is opened through its own key where it has one, so its state is what real key
  // handling sets up. The call popup is opened by calling open_call_popup directly, with a channel
  // named Lounge, which its title shows.
  const struct Base {
    const char* name;
    Popup popup;
    std::function<void(app::App&)> open;  // by its keys where it has them
  } bases[] = {
      {"question", Popup::DeleteQuestion, [](app::App& a) { input::handle_key(a, term::char_key(U'd')); }},
      {"options", Popup::Options, [](app::App& a) { input::handle_key(a, ctrl(U'o')); }},
      {"jobs panel", Popup::JobsPanel, [](app::App& a) { input::handle_key(a, ctrl(U'j')); }},
      {"call popup", Popup::Call,
       [](app::App& a) {
         types::Channel lounge = channel("21", 2);
         lounge.name = "Lounge";
         lounge.guild_id = "g";
         input::open_call_popup(a, lounge, false);
       }},
      {"image viewer", Popup::ImageViewer, [](app::App& a) { input::handle_key(a, term::char_key(U'v')); }},
      {"edit", Popup::Edit, [](app::App& a) { input::handle_key(a, term::char_key(U'e')); }},
      {"finder", Popup::Finder, [](app::App& a) { input::handle_key(a, term::char_key(U'/')); }},
  };
  const struct Cover {
    const char* name;
    Popup popup;
    term::KeyEvent key;
  } covers[] = {{"Ctrl-o", Popup::Options, ctrl(U'o')}, {"Ctrl-j", Popup::JobsPanel, ctrl(U'j')}};
  const struct Key {
    const char* name;
    term::KeyEvent key;
  } keys[] = {{"Ctrl-o", ctrl(U'o')},
              {"Ctrl-j", ctrl(U'j')},
              {"Enter", term::named_key(KeyCode::Enter)},
              {"Esc", term::named_key(KeyCode::Esc)},
              {"y", term::char_key(U'y')},
              {"m", term::char_key(U'm')}};
  // Every popup, so a key that reached any of them, not only the base or the cover, is caught.
  const Popup watched[] = {Popup::DeleteQuestion, Popup::Options, Popup::JobsPanel, Popup::Call,
                           Popup::ImageViewer,    Popup::Edit,    Popup::Finder};

  for (const Base& base : bases) {
    for (const Cover& cover : covers) {
      // A popup cannot cover itself, so those pairs are skipped. Options skips Ctrl-o and the jobs
      // panel skips Ctrl-j, leaving 7 × 2 − 2 = 12 pairs, each run with 6 keys: 72 runs.
      if (cover.popup == base.popup) continue;
      for (const Key& key : keys) {
        SCOPED_TRACE(fmt::format("{} open, {} over it, then {}", base.name, cover.name, key.name));
        // Each run starts from a fresh App, so no run sees another's popups.
        app::App app = own_message_shown();
        base.open(app);
        ASSERT_TRUE(is_open(app, base.popup));
        ASSERT_NE(drawn(app).find(title_of(base.popup)), std::string::npos);

        // Opening the cover must itself ask nothing of the service.
        EXPECT_TRUE(input::handle_key(app, cover.key).is<app::Action::Noop>());
        const std::string screen = drawn(app);
        EXPECT_NE(screen.find(title_of(cover.popup)), std::string::npos) << "not drawn on top:\n" << screen;
        // Only the question is required to close. Other bases stay open under the cover and are
        // checked below by their unchanged state.
        if (base.popup == Popup::DeleteQuestion) {
          EXPECT_FALSE(is_open(app, base.popup)) << "a question left open out of sight";
        }

        std::vector<std::string> before;
        for (Popup p : watched) before.push_back(state_of(app, p));
        const app::Action action = input::handle_key(app, key.key);
        EXPECT_TRUE(action.is<app::Action::Noop>()) << "a request from a popup out of sight";
        for (std::size_t i = 0; i < std::size(watched); ++i) {
          const Popup p = watched[i];
          // A key may open a popup that was closed, for example Ctrl-j pressed while options is on
          // top. That is allowed, but the opened popup must then be drawn where it can be seen.
          const bool opened_by_the_key = before[i] == "closed" && is_open(app, p);
          // The cover is on top, so it is the one popup allowed to change.
          if (p != cover.popup && !opened_by_the_key) {
            EXPECT_EQ(state_of(app, p), before[i]) << title_of(p) << " took the key";
          }
          if (opened_by_the_key) {
            const std::string after = drawn(app);
            EXPECT_NE(after.find(title_of(p)), std::string::npos) << "opened out of sight:\n" << after;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace kestrel::main
