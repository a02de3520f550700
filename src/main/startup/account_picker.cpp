#include <algorithm>

#include <fmt/format.h>

#include "main/startup/startup_dialogs.hpp"
#include "main/startup/startup_kit.hpp"
#include "main/startup/token_check.hpp"
#include "platform/text/utf8.hpp"
#include "platform/tui/block.hpp"
#include "platform/tui/layout.hpp"
#include "platform/tui/paragraph.hpp"
#include "ui/glyphs.hpp"
#include "ui/palette.hpp"
#include "ui/popup_geometry.hpp"
#include "ui/popup_parts.hpp"

// The account picker and the signing-in step.
namespace kestrel::main {
namespace {

namespace palette = startup_palette;
using tui::Constraint;
using tui::Span;

constexpr std::size_t label_column = 28;  // scalar values, before the user name
constexpr int picker_width = 70;
constexpr std::string_view picker_intro = "Select an account or press a to add a new one.";

tui::Line account_row(const vault::Account& account, bool selected) {
  std::string text = " " + account.label;
  const std::size_t count = text::scalar_count(account.label);
  if (count < label_column) text.append(label_column - count, ' ');
  text += " @" + account.username;
  return tui::Line(Span(std::move(text), selected ? ui::palette::selected_row : tui::fg(palette::text)));
}

tui::Line delete_question() {
  const tui::Style key = tui::fg(palette::white).bold();
  const tui::Style word = tui::fg(palette::muted);
  return tui::Line{Span(" delete account? ", tui::fg(palette::error_red).bold()), Span(" "), Span("y", key),
                   Span(" yes  ", word), Span("n", key), Span(" cancel", word)};
}

using term::char_key, term::named_key, term::KeyCode;

// A key while the delete question is shown: a choice, or none to stay in the picker.
std::optional<PickerChoice> question_key(bool& asking, std::size_t selected, const term::KeyEvent& key) {
  if (one_of(key, {char_key(U'y'), char_key(U'Y')})) return PickerChoice{PickerChoice::Kind::Delete, selected};
  if (one_of(key, {char_key(U'n'), char_key(U'N')}) || is_cancel(key)) asking = false;
  return std::nullopt;
}

std::optional<PickerChoice> list_key(bool& asking, std::size_t& selected, std::size_t count,
                                     const term::KeyEvent& key) {
  using Kind = PickerChoice::Kind;
  if (one_of(key, {named_key(KeyCode::Up), char_key(U'k')})) {
    if (selected > 0) --selected;
  } else if (one_of(key, {named_key(KeyCode::Down), char_key(U'j')})) {
    if (selected + 1 < count) ++selected;
  } else if (key.code == KeyCode::Enter) {
    return PickerChoice{Kind::SignIn, selected};
  } else if (one_of(key, {char_key(U'a'), char_key(U'+')})) {
    return PickerChoice{Kind::Add, 0};
  } else if (one_of(key, {char_key(U'd'), char_key(U'x')})) {
    asking = true;
  } else if (is_cancel(key) || same_key(key, char_key(U'q'))) {
    return PickerChoice{Kind::Quit, 0};
  }
  return std::nullopt;
}

SignIn on_check(TokenCheckResult result) {
  // The error box wraps the whole chain.
  if (!result) return {SignIn::Kind::Failed, result.error().chain(), std::nullopt};
  return {SignIn::Kind::Verified, {}, std::move(*result)};
}

}  // namespace

int picker_height(std::size_t accounts, int screen_height, int intro_rows) {
  const int rows = static_cast<int>(std::min<std::size_t>(accounts, 10000));  // more never fit anyway
  return ui::fit_side(screen_height, {std::max(rows + 13, 18) + std::max(intro_rows - 1, 0), 0, 1});
}

void draw_picker(tui::Frame& frame, std::span<const vault::Account> accounts, std::size_t selected,
                 bool asking_delete, std::string_view notice) {
  const tui::Rect screen = frame.area();
  const DialogText intro = notice.empty()
                               ? DialogText(picker_intro, tui::fg(palette::muted), dialog_content_width(screen, picker_width))
                               : DialogText(notice, tui::fg(palette::warning_amber), dialog_content_width(screen, picker_width));
  const tui::Line hints = hint_line({"Enter ", "sign in   ", "a ", "add   ", "d ", "delete   ", "q ", "quit"});
  const int question = asking_delete ? 1 : 0;
  // intro, three rows of the list, the question, hints; blank rows after the logo and the intro
  const DialogNeeds needs{static_cast<int>(hints.width()), intro.rows() + 3 + question + 1, 2};
  const DialogFit fit = dialog_fit(screen, needs);
  if (fit == DialogFit::TooSmall) return draw_too_small(frame, needs);
  const int gap = blank_rows(fit);
  const tui::Size box{ui::fit_side(screen.width, picker_width), picker_height(accounts.size(), screen.height, intro.rows())};
  const tui::Rect content = dialog_frame(frame, box, " choose account ");
  const auto rows = tui::Layout::vertical({Constraint::length(logo_rows(fit)), Constraint::length(gap),
                                           Constraint::length(intro.rows() + gap), Constraint::min(3),
                                           Constraint::length(question), Constraint::length(1)})
                        .split(content);
  draw_logo(frame.buffer(), rows[0]);
  draw_text(frame, rows[2], intro);
  for (std::size_t i = 0; i < accounts.size() && static_cast<int>(i) < rows[3].height; ++i) {
    const tui::Rect row{rows[3].x, rows[3].y + static_cast<int>(i), rows[3].width, 1};
    draw_row(frame, row, account_row(accounts[i], i == selected));
  }
  if (asking_delete) draw_row(frame, rows[4], delete_question());
  draw_hints(frame, rows[5], hints);
}

void draw_authing(tui::Buffer& buf, tui::Rect area, std::size_t tick) {
  tui::Block::plain().style(tui::bg(palette::screen_bg)).render(area, buf);
  const std::string message = fmt::format("{} signing in…", ui::spinner(tick));
  const int width = std::min(static_cast<int>(text::scalar_count(message)) + 6, area.width);
  const tui::Rect box = ui::centered(area, width, std::min(3, area.height));
  ui::draw_popup_frame(box, "", {.border = palette::accent, .bold_border = false, .background = palette::box_bg}, buf);
  tui::Paragraph(tui::Text(tui::Line(Span(message, tui::fg(palette::text).bold()))))
      .alignment(tui::Alignment::Center)
      .render(box.shrunk(1, 1), buf);
}

async::awaitable<Result<PickerChoice>> picker_screen(DialogContext& context,
                                                      std::span<const vault::Account> accounts, std::string notice) {
  std::size_t selected = 0;
  bool asking = false;
  const std::function<Status()> redraw = [&] {
    return context.surface.draw([&](tui::Frame& frame) { draw_picker(frame, accounts, selected, asking, notice); });
  };
  for (;;) {
    if (Status drawn = redraw(); !drawn) co_return std::move(drawn).error();
    auto press = co_await next_press(context.events, redraw);
    if (!press) co_return std::move(press).error();
    if (!*press) co_return PickerChoice{};
    notice.clear();  // said once: the next key brings the instructions back
    const auto choice = asking ? question_key(asking, selected, **press)
                               : list_key(asking, selected, accounts.size(), **press);
    if (choice) co_return *choice;
  }
}

async::awaitable<Result<std::optional<TokenCheckResult>>> check_with_spinner(DialogContext& context,
                                                                             TokenCheckRx& results) {
  using Checked = Result<std::optional<TokenCheckResult>>;
  TickRx ticks = co_await start_ticks();
  std::size_t tick = 0;
  TermEvents* events = &context.events;  // none once the stream has failed
  bool dirty = true;
  for (;;) {
    if (dirty) {
      const auto paint = [&](tui::Frame& frame) { draw_authing(frame.buffer(), frame.area(), tick); };
      if (Status drawn = context.surface.draw(paint); !drawn) co_return Checked(std::move(drawn).error());
      dirty = false;
    }
    auto input = co_await next_input(events, &ticks, results);
    if (std::holds_alternative<Tick>(input)) {
      ++tick;
      dirty = true;
    } else if (auto* result = std::get_if<TokenCheckResult>(&input)) {
      co_return Checked(std::optional<TokenCheckResult>(std::move(*result)));
    } else if (auto& step = std::get<term::NextEvent>(input); !step) {
      events = nullptr;
    } else if (!*step) {
      co_return Checked(std::nullopt);  // the end of the input, or a stop signal: start-up then ends
    } else if (std::holds_alternative<term::ResizeEvent>(**step)) {
      dirty = true;
    } else if (const auto* key = std::get_if<term::KeyEvent>(&**step); key && is_cancel(*key)) {
      co_return Checked(std::nullopt);
    }
  }
}

async::awaitable<Result<SignIn>> authenticate_screen(DialogContext& context, vault::Account account) {
  auto [results_tx, results] = async::make_queue<TokenCheckResult>();
  start_token_check(context.workers, account.token, std::move(results_tx), context.rest_seams);
  auto checked = co_await check_with_spinner(context, results);
  if (!checked) co_return std::move(checked).error();
  if (!*checked) co_return SignIn{};
  co_return on_check(std::move(**checked));
}

}  // namespace kestrel::main
