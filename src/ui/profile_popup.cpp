/*
 * Draws the user profile popup while app.profile is set; every helper here dereferences it.
 * shown_user takes the user from app.users, falling back to the fetched profile's copy. body_lines
 * stacks the name and id, the profile or its loading or error state, and the note section. The
 * last rows of the popup hold the status line, the buttons and a key row lined up under them. The
 * selected button index, app.profile->button, picks the highlight in both the button row and the
 * key row.
 */
#include "ui/profile_popup.hpp"

#include <array>
#include <string_view>

#include <fmt/format.h>

#include "platform/text/utf8.hpp"
#include "platform/text/white_space.hpp"
#include "ui/glyphs.hpp"
#include "ui/palette.hpp"
#include "ui/popup_geometry.hpp"
#include "ui/popup_parts.hpp"
#include "ui/wrap.hpp"

namespace kestrel::ui {
namespace {

// The highlight for the Block button, a red distinct from the palette red that Close uses.
constexpr tui::Color block_red = tui::Color::hex(0xB43232);

struct Button {
  std::string_view label;
  std::string_view key;
};
// The order is load-bearing: block_button, close_button and the profile's selected index all refer
// to positions in this array.
constexpr std::array<Button, 5> buttons{{
    {"Send Message", "d"}, {"Block", "b"}, {"Mute", "m"}, {"Edit Note", "n"}, {"Close", "Esc"}}};
constexpr std::size_t block_button = 1;
constexpr std::size_t close_button = 4;

const types::User* shown_user(const app::App& app) {
  const app::ProfileView& view = *app.profile;
  // A cached user wins over the fetched profile's copy; with neither, the name and id lines are
  // left out and the title is plain.
  if (const auto found = app.users.find(view.user_id); found != app.users.end()) return &found->second;
  if (view.profile) return &view.profile->user;
  return nullptr;
}

bool is_own(const app::App& app) { return app.is_me(app.profile->user_id); }

// Each line-feed piece wrapped on its own, every line prefixed and in the text colour.
void add_wrapped(std::vector<tui::Line>& lines, std::string_view text, int width, std::string_view prefix) {
  // The width is clamped at zero before conversion, so a negative width does not become a huge
  // size_t.
  for (const std::string& line : wrap_each_paragraph(text, static_cast<std::size_t>(std::max(width, 0))))
    lines.emplace_back(tui::Span(fmt::format("{}{}", prefix, line), tui::fg(palette::text)));
}

void add_profile(std::vector<tui::Line>& lines, const types::UserProfile& profile, int width) {
  const auto& pronouns = profile.user_profile.pronouns;
  if (pronouns && !pronouns->empty()) {
    lines.push_back(tui::Line{tui::Span("pronouns  ", tui::fg(palette::muted)),
                              tui::Span(*pronouns, tui::fg(palette::text))});
  }
  if (!profile.mutual_guilds.empty()) {
    lines.push_back(tui::Line{tui::Span("mutuals  ", tui::fg(palette::muted)),
                              tui::Span(fmt::format("{} servers", profile.mutual_guilds.size()), tui::fg(palette::text))});
  }
  lines.emplace_back();
  lines.emplace_back(tui::Span("ABOUT ME", tui::fg(palette::accent).bold()));
  const auto& bio = profile.user_profile.bio;
  // A bio that is only whitespace counts as none.
  if (bio && !text::trim(*bio).empty()) add_wrapped(lines, *bio, width, "");
  else lines.emplace_back(tui::Span("(no bio)", tui::fg(palette::text)));
}

void add_note(std::vector<tui::Line>& lines, const app::App& app, int width, int edit_width) {
  const app::ProfileView& view = *app.profile;
  lines.push_back(tui::Line{
      tui::Span("NOTE", tui::fg(palette::accent).bold()), tui::Span("   "),
      tui::Span(view.editing_note ? "(editing — Enter save · Esc cancel)" : "(press n / Enter on Edit Note to change)",
                tui::fg(palette::muted))});
  if (view.editing_note) {
    // edit_width is box.width - 6, two columns less than the content width, which leaves room for
    // the two-column bar put in front of each row.
    const auto wrapped = wrap_keeping_blanks(view.note_input, static_cast<std::size_t>(std::max(edit_width, 0)));
    for (tui::Line& row : typed_rows(wrapped, edit_width)) {
      row.spans.insert(row.spans.begin(), tui::Span("│ ", tui::fg(palette::accent).bold()));
      lines.push_back(std::move(row));
    }
  } else if (!view.note_loaded) {
    lines.emplace_back(tui::Span(fmt::format("{} loading note…", spinner(app.tick)), tui::fg(palette::muted)));
  } else if (view.note_failed) {
    const std::string why = fmt::format("note could not be loaded: {}", view.note_failure);
    for (auto& line : error_rows(why, tui::fg(palette::red).bold(), width)) lines.push_back(std::move(line));
  } else if (!text::trim(view.note_input).empty()) {
    add_wrapped(lines, view.note_input, width, "  ");
  } else {
    lines.emplace_back(tui::Span("  (no note)", tui::fg(palette::muted).italic()));
  }
}

std::vector<tui::Line> body_lines(const app::App& app, const types::User* user, int width, int edit_width) {
  const app::ProfileView& view = *app.profile;
  std::vector<tui::Line> lines;
  if (user) {
    lines.push_back(tui::Line{tui::Span(user->display_name(), tui::fg(palette::white).bold()),
                              tui::Span(fmt::format("   @{}", user->username), tui::fg(palette::muted))});
    lines.emplace_back(tui::Span(fmt::format("id  {}", view.user_id), tui::fg(palette::muted)));
  }
  lines.emplace_back();
  if (view.loading) {
    lines.emplace_back(tui::Span(fmt::format("{} loading profile…", spinner(app.tick)), tui::fg(palette::muted)));
  } else if (view.error) {
    for (auto& line : error_rows(view.error, tui::fg(palette::red).bold(), width)) lines.push_back(std::move(line));
  } else if (view.profile) {
    add_profile(lines, *view.profile, width);
  }
  lines.emplace_back();
  add_note(lines, app, width, edit_width);
  return lines;
}

tui::Line status_line(const app::App& app) {
  const app::ProfileView& view = *app.profile;
  const std::string status = view.status.value_or("");
  // A missing status is an empty string; while busy it follows the spinner, otherwise it shows in
  // green.
  if (view.busy) return busy_line(app.tick, status);
  return tui::Line(tui::Span(status, tui::fg(palette::green)));
}

std::string button_label(const app::App& app, std::size_t i) {
  // On one's own profile the first button reads as a self-DM and is drawn muted; button_style
  // returns before its selection check, so it is never highlighted.
  if (i == 0 && is_own(app)) return " DM (self) ";
  return fmt::format(" {} ", buttons[i].label);
}

tui::Style button_style(const app::App& app, std::size_t i) {
  if (i == 0 && is_own(app)) return tui::fg(palette::muted).background(palette::button_bg).not_bold();
  if (i != app.profile->button) return tui::fg(palette::text).background(palette::button_bg).bold();
  // Selected colours: Block gets its own red, Close the palette red, any other button the accent.
  const tui::Color bg = i == block_button ? block_red : i == close_button ? palette::red : palette::accent;
  return tui::fg(palette::white).background(bg).bold();
}

tui::Line button_line(const app::App& app) {
  tui::Line line;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    line.spans.emplace_back(button_label(app, i), button_style(app, i));
    // A blank follows every button, and key_line adds the same, so each key column stays under its
    // button.
    line.spans.emplace_back(" ");
  }
  return line;
}

// `text` centred in a field of `width` characters; a longer text is kept whole.
std::string centred_in(std::string_view text, std::size_t width) {
  const std::size_t count = text::scalar_count(text);
  // A text as long as the field or longer is kept whole, which shifts later keys to the right.
  if (count >= width) return std::string(text);
  // The odd blank goes to the right: " Send Message " is 14 characters wide, so key "d" gets 6
  // blanks on its left and 7 on its right.
  const std::size_t left = (width - count) / 2;
  return fmt::format("{}{}{}", std::string(left, ' '), text, std::string(width - count - left, ' '));
}

tui::Line key_line(const app::App& app) {
  tui::Line line;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    // Each key field is as wide as its button's label in characters, so the key sits centred under
    // that button.
    const std::size_t width = text::scalar_count(button_label(app, i));
    if (i == app.profile->button) {
      const tui::Color colour = i == close_button ? palette::red : palette::accent;
      line.spans.emplace_back(centred_in(fmt::format("▲ Enter / {}", buttons[i].key), width),
                              tui::fg(colour).bold());
    } else {
      line.spans.emplace_back(centred_in(buttons[i].key, width), tui::fg(palette::muted));
    }
    line.spans.emplace_back(" ");
  }
  return line;
}

}  // namespace

void draw_profile_popup(const app::App& app, tui::Rect screen, tui::Buffer& buf) {
  const types::User* user = shown_user(app);
  const tui::Rect box = popup_area(screen, 76, 28);
  const std::string title = user ? fmt::format(" profile · {} ", user->display_name()) : std::string(" profile ");
  const tui::Rect inner = draw_popup_frame(box, title, {palette::accent}, buf);
  if (inner.empty()) return;
  // The content is box.height - 2 rows, so the body takes all but 4 of them: a 28-row box gives 22
  // body rows, 3 bottom rows and a blank last row.
  const int body_height = std::max(box.height - 6, 0);
  // The body lines are built against the content width, but a note being edited wraps at the
  // narrower box.width - 6.
  draw_lines(body_lines(app, user, inner.width, box.width - 6), {inner.x, inner.y, inner.width, body_height}, buf);
  const std::vector<tui::Line> bottom{status_line(app), button_line(app), key_line(app)};
  // The bottom rows are capped at what is left of the content, so a very short popup shows only
  // the first of them.
  draw_lines(bottom, {inner.x, inner.y + body_height, inner.width, std::min(3, inner.height - body_height)}, buf);
}

}  // namespace kestrel::ui
