#include "main/loop/app_loop.hpp"

#include <algorithm>
#include <utility>

#include "app/notice.hpp"
#include "main/loop/image_pass.hpp"
#include "main/loop/pass_rules.hpp"
#include "main/shared/memory.hpp"
#include "platform/async/select.hpp"
#include "ui/help_overlay.hpp"

// The pass of the main loop: waiting, taking what waits, drawing once.
namespace kestrel::main {
namespace {

// How long one pass goes on taking inputs already waiting before it draws: short enough that
// the screen follows a paste or a flood, long enough that each frame covers many inputs.
constexpr std::chrono::milliseconds pass_budget{5};
// A pass that took this many inputs was a burst (a paste, a flood of events); once the burst
// is over, the memory it freed is given back.
constexpr std::size_t burst_inputs = 256;

}  // namespace

// The first session starts on the workers while the loop watches the stop flag, so a stop
// signal during the start (an own-user request that does not come back) ends the program as
// cleanly as it would later. Nothing to end with once the session is stored.
async::awaitable<std::optional<Status>> AppLoop::start() {
  const auto account = std::find_if(accounts_.begin(), accounts_.end(),
                                    [&](const vault::Account& a) { return a.user_id == active_; });
  if (account == accounts_.end()) co_return Error("no account with the user id to show first");
  auto events = seams_.open_events();
  if (!events) co_return std::move(events).error();
  events_ = std::move(*events);
  const async::StopFlag& stop = events_->stop();
  spawn_start(*account);
  std::optional<StartedSession> started;
  while (!started) {
    if (stop.raised()) co_return Status{};
    started = started_rx_.try_recv();
    if (!started) co_await async::wait_ready(stop, started_rx_);
  }
  if (!started->session) co_return std::move(started->session).error();
  sessions_.emplace(std::move(started->key), std::move(*started->session));
  dirty_ = true;
  co_return std::nullopt;
}

// A pass waits for an input, then takes every input already waiting, until none is left or
// `pass_budget` has gone, and draws once: a paste or a burst of events costs one frame, not one
// per key or event. The stop flag is looked at before each input, so a stop is acted on at once
// whatever is queued. A started session comes first, so the events its start queued find it.
async::awaitable<Status> AppLoop::run() {
  if (auto ended = co_await start()) co_return std::move(*ended);
  const async::StopFlag& stop = events_->stop();
  for (;;) {
    if (dirty_)
      if (auto drawn = redraw(); !drawn) co_return drawn;
    if (shown().app.should_quit) co_return Status{};
    dirty_ = false;
    plan_ticks();
    co_await async::wait_ready(stop, *events_, rx_, started_rx_);
    std::size_t taken = 0;
    bool drained = false;
    const auto pass_end = seams_.now() + pass_budget;
    for (;;) {
      if (stop.raised()) co_return Status{};
      if (shown().app.should_quit || (taken > 0 && seams_.now() >= pass_end)) break;
      ++taken;
      if (auto started = started_rx_.try_recv()) {
        on_started(std::move(*started));
        continue;
      }
      auto input = async::try_select(*events_, rx_);
      if (!input) {
        drained = true;
        break;
      }
      if (auto end = take(*input)) co_return std::move(*end);
      if (std::exchange(add_account_asked_, false)) {
        co_await add_account();
        if (fatal_) co_return Status(std::move(*fatal_));
      }
    }
    run_due_image_passes();
    in_burst_ = in_burst_ || taken >= burst_inputs;
    if (drained && std::exchange(in_burst_, false)) return_freed_memory();
  }
}

template <class Selected>
std::optional<Status> AppLoop::take(Selected& selected) {
  if (auto* step = selected.from(*events_)) return on_terminal(**step);
  // The loop holds a sender of its own queue, so it never closes while the loop runs.
  if (auto* event = selected.from(rx_); event && *event) on_loop_event(std::move(**event));
  return std::nullopt;
}

Status AppLoop::redraw() {
  Session& session = shown();
  clamp_selections(session.app);
  const LiveApp live = [this](std::string_view id) { return live_app(id); };
  std::vector<ui::SwitcherRow> rows;
  if (switcher_ || quick_switch_) rows = switcher_rows(accounts_, live, active_, seams_.unsaved);
  Status drawn = surface_->draw([&](tui::Frame& frame) {
    seams_.draw(frame, session.app);
    if (switcher_) ui::draw_switcher(frame, rows, *switcher_);
    if (quick_switch_) ui::draw_quick_switch(frame, rows, quick_switch_->target);
  });
  // The help's keys scroll only what does not fit, which only the screen's size tells.
  if (session.app.help_open) session.app.help_scroll_max = ui::help_scroll_max(surface_->shown().area());
  return drawn;
}

std::optional<Status> AppLoop::on_terminal(term::NextEvent& step) {
  if (!step) return Status(std::move(step).error());
  if (!*step) return Status{};  // the terminal's input has ended
  const term::TermEvent& event = **step;
  if (std::holds_alternative<term::ResizeEvent>(event)) dirty_ = true;
  // A focus report changes nothing of the App; it only takes pictures away or brings them back.
  if (const auto* focus = std::get_if<term::FocusEvent>(&event); focus && surface_->focus_changed(focus->gained))
    dirty_ = true;
  if (const auto* key = std::get_if<term::KeyEvent>(&event); key && key->kind == term::KeyKind::Press) on_key(*key);
  if (const auto* paste = std::get_if<term::PasteEvent>(&event)) on_paste(*paste);
  return std::nullopt;
}

// A paste only types: it asks for nothing, so nothing is dispatched. The switcher has no text
// field to take it.
void AppLoop::on_paste(const term::PasteEvent& paste) {
  if (switcher_) return;
  seams_.handle_paste(shown().app, paste);
  dirty_ = true;
}

void AppLoop::on_key(const term::KeyEvent& key) {
  dirty_ = true;
  if (on_switching_key(key)) return;
  Session& session = shown();
  app::release_notice(session.app);  // the person acts: a failure shown so far has been seen
  app::Action action = seams_.handle_key(session.app, key);
  if (std::holds_alternative<app::Action::SwitchSession>(action.kind)) {
    switcher_ = position_of(accounts_, active_);
    return;
  }
  image_pass_due_.insert(active_);
  seams_.dispatch(session, tx_, std::move(action));
}

void AppLoop::run_due_image_passes() {
  for (const std::string& key : std::exchange(image_pass_due_, {})) {
    const auto found = sessions_.find(key);
    if (found == sessions_.end()) continue;
    Session& session = found->second;
    for (app::Action::FetchImage& fetch : run_image_pass(session.app)) seams_.dispatch(session, tx_, std::move(fetch));
  }
}

void AppLoop::on_loop_event(LoopEvent event) {
  if (auto* session = std::get_if<LoopEvent::Session>(&event.kind)) on_session_event(std::move(*session));
  else on_tick();
}

// A session's tasks start before its start returns, so their first events can come before it.
void AppLoop::on_session_event(LoopEvent::Session event) {
  if (const auto early = starting_.find(event.key); early != starting_.end()) {
    early->second.push_back(std::move(event.event));
    return;
  }
  const auto found = sessions_.find(event.key);
  if (found == sessions_.end()) return;
  Session& session = found->second;
  std::optional<app::Action> follow_up;
  seams_.apply_event(session, follow_up, std::move(event.event), seams_.now());
  image_pass_due_.insert(event.key);
  if (follow_up) seams_.dispatch(session, tx_, std::move(*follow_up));
  if (event.key == active_) dirty_ = true;
}

async::awaitable<Status> run_app_loop(tui::Surface& surface, std::vector<vault::Account> accounts,
                                      std::string user_id, std::optional<crypto::SecretText> master_password,
                                      LoopSeams seams) {
  auto [plan_tx, plan_rx] = async::make_queue<TickPlan>();
  auto queue = async::make_queue<LoopEvent>();
  seams.start_ticker(queue.first, std::move(plan_rx));
  AppLoop loop(surface, std::move(accounts), std::move(user_id), std::move(master_password), std::move(seams),
               std::move(queue), std::move(plan_tx));
  co_return co_await loop.run();
}

}  // namespace kestrel::main
