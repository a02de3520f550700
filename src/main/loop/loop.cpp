#include "main/loop/loop.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include <boost/asio/this_coro.hpp>
#include <fmt/format.h>

#include "main/startup/add_account.hpp"
#include "main/dispatch/auto_delete.hpp"
#include "main/loop/image_pass.hpp"
#include "main/process/memory.hpp"
#include "main/loop/pass_rules.hpp"
#include "main/loop/switcher.hpp"
#include "main/dispatch/task_handle.hpp"
#include "platform/async/select.hpp"
#include "platform/async/ticker.hpp"
#include "ui/help_overlay.hpp"

namespace kestrel::main {
namespace {

// The outcome of starting the session of the account whose user id is `key`.
struct StartedSession {
  std::string key;
  Result<Session> session;
};
using StartedTx = async::Sender<StartedSession>;
using StartedRx = async::Receiver<StartedSession>;


// How long one pass goes on taking inputs already waiting before it draws: short enough that
// the screen follows a paste or a flood, long enough that each frame covers many inputs.
constexpr std::chrono::milliseconds pass_budget{5};
// A pass that took this many inputs was a burst (a paste, a flood of events); once the burst
// is over, the memory it freed is given back.
constexpr std::size_t burst_inputs = 256;

// The status of the shown account while the account switched to signs in.
constexpr std::string_view signing_in = "signing in…";

// Awaits `start` and hands its outcome to the loop; an outcome the ended loop cannot take is
// dropped with its session.
async::awaitable<void> deliver_start(std::string key, async::awaitable<Result<Session>> start, StartedTx tx) {
  Result<Session> session = co_await std::move(start);
  tx.send(StartedSession{std::move(key), std::move(session)});
}

// The loop's state. Members are declared in the reverse of the order in which the end of the
// loop releases them: the event stream first, then the accounts and sessions (a running call
// ends), then the queue's receiving end and the loop's own sender, so the ticker and late tasks
// find the queue closed.
class AppLoop {
 public:
  AppLoop(tui::Surface& surface, std::vector<vault::Account> accounts, std::string user_id,
          std::optional<SecretText> master_password, LoopSeams seams, std::pair<LoopTx, LoopRx> queue,
          TickPlanTx plan_tx, std::pair<StartedTx, StartedRx> starts = async::make_queue<StartedSession>())
      : seams_(std::move(seams)),
        master_password_(std::move(master_password)),
        plan_tx_(std::move(plan_tx)),
        tx_(std::move(queue.first)),
        rx_(std::move(queue.second)),
        started_tx_(std::move(starts.first)),
        started_rx_(std::move(starts.second)),
        accounts_(std::move(accounts)),
        active_(std::move(user_id)),
        surface_(&surface) {}

  async::awaitable<Status> run();

 private:
  async::awaitable<Status> start();
  Status redraw();
  // Takes the input of whichever source gave one in `selected`; a result once the loop is to end.
  // Plain calls, not coroutines, so a key costs no coroutine frames: the one input that needs to
  // wait, the add-account dialog, is only asked for here (`add_account_asked_`) and run by run().
  template <class Selected>
  std::optional<Status> take(Selected& selected);
  // Returns a result once the loop is to end.
  std::optional<Status> on_terminal(term::NextEvent& step);
  void on_key(const term::KeyEvent& key);
  void on_loop_event(LoopEvent event);
  void on_session_event(LoopEvent::Session event);
  void on_tick();
  bool animating() const;
  void plan_ticks();
  void on_quick_switch_key(QuickDirection direction);
  void commit_quick_switch();
  void switch_to(std::size_t index);
  void on_started(StartedSession started);
  void show(const std::string& user_id);
  async::awaitable<void> add_account();
  // Runs the image pass of each session whose keys or events this pass changed, once.
  void run_due_image_passes();
  Session& shown() { return sessions_.find(active_)->second; }
  const app::App* live_app(std::string_view user_id) const {
    const auto it = sessions_.find(user_id);
    return it == sessions_.end() ? nullptr : &it->second.app;
  }

  LoopSeams seams_;
  std::optional<SecretText> master_password_;
  TickPlanTx plan_tx_;
  TickPlan planned_;  // what the ticker was last told
  LoopTx tx_;
  LoopRx rx_;
  StartedTx started_tx_;
  StartedRx started_rx_;
  std::map<std::string, Session, std::less<>> sessions_;
  // The sessions being started, each with the events that came for it before it was there.
  std::map<std::string, std::vector<AppEvent>, std::less<>> starting_;
  // The account switched to, shown once its session is live, and the status it covers meanwhile.
  struct Awaited {
    std::string user_id;
    std::string covered_status;
  };
  std::optional<Awaited> awaited_;
  std::vector<vault::Account> accounts_;
  std::string active_;
  std::optional<std::size_t> switcher_;
  std::optional<QuickSwitch> quick_switch_;
  bool dirty_ = false;
  bool add_account_asked_ = false;  // by the switcher's key, for run() to open the dialog
  bool in_burst_ = false;  // a pass since the last drained one took a burst of inputs
  // The sessions whose image pass is due at the end of this pass, by key: what a picture's
  // fetch depends on is only seen as it stands at the end of the pass, not after every input.
  std::set<std::string, std::less<>> image_pass_due_;
  tui::Surface* surface_;
  std::unique_ptr<TermEvents> events_;
  std::optional<Error> fatal_;  // an error of the add-account dialog, which ends the loop
};

async::awaitable<Status> AppLoop::start() {
  const auto account = std::find_if(accounts_.begin(), accounts_.end(),
                                    [&](const vault::Account& a) { return a.user_id == active_; });
  if (account == accounts_.end()) co_return Error("no account with the user id to show first");
  auto session = co_await seams_.start_session(account->clone(), tx_);
  if (!session) co_return std::move(session).error();
  sessions_.emplace(account->user_id, std::move(*session));
  auto events = seams_.open_events();
  if (!events) co_return std::move(events).error();
  events_ = std::move(*events);
  dirty_ = true;
  co_return Status{};
}

// A pass waits for an input, then takes every input already waiting, until none is left or
// `pass_budget` has gone, and draws once: a paste or a burst of events costs one frame, not one
// per key or event. The stop flag is looked at before each input, so a stop is acted on at once
// whatever is queued. A started session comes first, so the events its start queued find it.
async::awaitable<Status> AppLoop::run() {
  if (auto started = co_await start(); !started) co_return started;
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
  Status drawn = surface_->draw([&](tui::Frame& frame) {
    seams_.draw(frame, session.app);
    if (switcher_) draw_switcher(frame, accounts_, live, active_, *switcher_);
    if (quick_switch_) draw_quick_switch(frame, accounts_, live, active_, quick_switch_->target);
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
  if (const auto* key = std::get_if<term::KeyEvent>(&event); key && key->kind == term::KeyKind::Press) on_key(*key);
  return std::nullopt;
}

void AppLoop::on_key(const term::KeyEvent& key) {
  dirty_ = true;
  if (auto direction = quick_switch_key(key)) {
    on_quick_switch_key(*direction);
    return;
  }
  if (quick_switch_ && key.code == term::KeyCode::Enter) {
    commit_quick_switch();
    return;
  }
  if (quick_switch_ && key.code == term::KeyCode::Esc) {
    quick_switch_.reset();
    return;
  }
  if (switcher_) {
    const SwitcherStep step = handle_switcher_key(*switcher_, accounts_.size(), key);
    if (std::holds_alternative<SwitcherStep::Close>(step.kind)) switcher_.reset();
    if (std::holds_alternative<SwitcherStep::AddAccount>(step.kind)) {
      switcher_.reset();
      add_account_asked_ = true;
    }
    if (const auto* to = std::get_if<SwitcherStep::SwitchTo>(&step.kind)) {
      switch_to(to->index);
      switcher_.reset();
    }
    return;
  }
  Session& session = shown();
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
  seams_.apply_event(session, follow_up, std::move(event.event));
  image_pass_due_.insert(event.key);
  if (follow_up) seams_.dispatch(session, tx_, std::move(*follow_up));
  if (event.key == active_) dirty_ = true;
}

bool AppLoop::animating() const {
  if (switcher_ || quick_switch_) return true;
  return std::any_of(sessions_.begin(), sessions_.end(), [](const auto& s) { return shows_loading(s.second.app); });
}

// Only a change is sent, so a beat keeps its phase; a tick of a one-time plan used it up.
void AppLoop::plan_ticks() {
  TickPlan plan{.beat = animating(), .at = std::nullopt};
  if (!plan.beat) {
    const auto now = seams_.now();
    const auto wall_now = seams_.wall_now();
    for (const auto& [key, session] : sessions_)
      if (const auto due = next_auto_delete(session.app, now, wall_now); due && (!plan.at || *due < *plan.at))
        plan.at = due;
  }
  if (plan == planned_) return;
  planned_ = plan;
  plan_tx_.send(plan);
}

void AppLoop::on_tick() {
  if (!planned_.beat) planned_ = TickPlan{};
  if (animating()) {
    for (auto& [key, session] : sessions_) ++session.app.tick;
    dirty_ = true;
  }
  for (auto& [key, session] : sessions_)
    for (app::OpsecEntry& entry : take_due_auto_deletes(session.app, seams_.wall_now()))
      seams_.start_auto_delete(session, std::move(entry), key, tx_);
  if (quick_switch_ && seams_.now() - quick_switch_->pressed >= quick_switch_pause) commit_quick_switch();
}

void AppLoop::on_quick_switch_key(QuickDirection direction) {
  if (accounts_.size() < 2) return;
  const std::size_t base = quick_switch_ ? quick_switch_->target : position_of(accounts_, active_);
  quick_switch_ = QuickSwitch{step_target(base, accounts_.size(), direction), seams_.now()};
}

void AppLoop::commit_quick_switch() {
  const std::size_t target = quick_switch_->target;
  quick_switch_.reset();
  switch_to(target);
}

// An account without a session is shown once its start, on the workers, has ended; the shown
// account stays meanwhile. The latest choice wins: a start the user switched away from still
// leaves its session live, unshown.
void AppLoop::switch_to(std::size_t index) {
  dirty_ = true;
  if (index >= accounts_.size()) return;
  const vault::Account& account = accounts_[index];
  if (sessions_.contains(account.user_id)) {
    show(account.user_id);
    return;
  }
  std::string covered = awaited_ ? std::move(awaited_->covered_status)
                                 : std::exchange(shown().app.status, std::string(signing_in));
  awaited_ = Awaited{account.user_id, std::move(covered)};
  if (!starting_.try_emplace(account.user_id).second) return;  // already on its way
  TaskHandle::spawn(seams_.workers,
                    deliver_start(account.user_id, seams_.start_session(account.clone(), tx_), started_tx_));
}

void AppLoop::on_started(StartedSession started) {
  dirty_ = true;
  std::vector<AppEvent> early;
  if (auto node = starting_.extract(started.key)) early = std::move(node.mapped());
  const bool awaited = awaited_ && awaited_->user_id == started.key;
  if (!started.session) {
    if (awaited) awaited_.reset();
    shown().app.status = fmt::format("session: {}", started.session.error().outer());
    return;
  }
  sessions_.emplace(started.key, std::move(*started.session));
  for (AppEvent& event : early) on_session_event(LoopEvent::Session{started.key, std::move(event)});
  if (awaited) show(started.key);
}

// Ends the wait for a session start, if any, giving back the status it covered.
void AppLoop::show(const std::string& user_id) {
  if (auto awaited = std::exchange(awaited_, std::nullopt); awaited && shown().app.status == signing_in)
    shown().app.status = std::move(awaited->covered_status);
  active_ = user_id;
}

// The dialog takes the terminal meanwhile; the loop's queue waits. A new account is appended,
// and saved when the accounts came from the vault; its session starts when first shown.
async::awaitable<void> AppLoop::add_account() {
  auto added = co_await seams_.add_account(*surface_, *events_);
  if (!added) {
    fatal_ = std::move(added).error();
    co_return;
  }
  if (!*added) co_return;
  if (std::any_of(accounts_.begin(), accounts_.end(), [&](const vault::Account& a) { return a.user_id == (*added)->user_id; })) {
    shown().app.status = already_added_notice(**added);
    co_return;
  }
  accounts_.push_back((*added)->clone());
  if (!master_password_) co_return;
  if (Status saved = seams_.save_accounts(master_password_->view(), vault::AddAccount{std::move(**added)}); !saved)
    shown().app.status = fmt::format("save failed: {}", saved.error().chain());
}

}  // namespace

async::awaitable<Status> run_app_loop(tui::Surface& surface, std::vector<vault::Account> accounts,
                                      std::string user_id, std::optional<SecretText> master_password,
                                      LoopSeams seams) {
  auto [plan_tx, plan_rx] = async::make_queue<TickPlan>();
  auto queue = async::make_queue<LoopEvent>();
  seams.start_ticker(queue.first, std::move(plan_rx));
  AppLoop loop(surface, std::move(accounts), std::move(user_id), std::move(master_password), std::move(seams),
               std::move(queue), std::move(plan_tx));
  co_return co_await loop.run();
}

async::awaitable<void> ticker(LoopTx loop_tx, TickPlanRx plans) {
  async::Deadline timer(co_await boost::asio::this_coro::executor);
  TickPlan plan;
  std::chrono::steady_clock::time_point next_beat;
  for (;;) {
    std::optional<TickPlan> newest;
    if (plan.idle()) {
      newest = co_await plans.recv();
      if (!newest) co_return;
    } else {
      timer.expires_at(plan.beat ? next_beat : *plan.at);
      auto first = co_await async::select(timer, plans);
      if (first.from(timer)) {
        if (!loop_tx.receiver_alive() || !loop_tx.send(async::Tick{})) co_return;
        if (plan.beat) next_beat += tick_period;
        else plan = TickPlan{};
        continue;
      }
      newest = std::move(*first.from(plans));
      if (!newest) co_return;
    }
    while (std::optional<TickPlan> later = plans.try_recv()) newest = std::move(later);
    if (!newest) {
      if (plans.closed()) co_return;
      continue;
    }
    if (newest->beat && !plan.beat) next_beat = std::chrono::steady_clock::now() + tick_period;
    plan = *newest;
  }
}

}  // namespace kestrel::main
