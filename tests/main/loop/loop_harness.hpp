#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include "app/fixtures.hpp"
#include "main/events/apply_event.hpp"
#include "main/loop/loop.hpp"
#include "main/process/loop_seams.hpp"
#include "platform/async/waiter.hpp"
#include "support/buffer_view.hpp"
#include "support/test_backend.hpp"

namespace kestrel::main::testing {

// Terminal events the test pushes one by one.
class ScriptedEvents final : public term::TermEvents {
 public:
  // Out of line: inlined where the step is known to hold a key, it draws a false
  // -Wmaybe-uninitialized from g++ 12 at -O3 about the error alternative it cannot hold.
  [[gnu::noinline]] void push(term::NextEvent step) {
    steps_.push_back(std::move(step));
    for (auto& waiter : std::exchange(waiters_, {})) waiter->notify();
  }
  std::optional<term::NextEvent> try_next() override {
    if (steps_.empty()) return std::nullopt;
    term::NextEvent step = std::move(steps_.front());
    steps_.pop_front();
    return step;
  }
  bool register_waiter(const std::shared_ptr<async::Waiter>& waiter) override {
    if (!steps_.empty()) return true;
    waiters_.push_back(waiter);
    return false;
  }
  void unregister_waiter(const async::Waiter* waiter) override {
    std::erase_if(waiters_, [&](const auto& w) { return w.get() == waiter; });
  }
  std::size_t waiting() const { return waiters_.size(); }

 private:
  std::deque<term::NextEvent> steps_;
  std::vector<std::shared_ptr<async::Waiter>> waiters_;
};

// A session with nothing behind it; its App's status names the account, so a test can tell
// which account a frame showed.
inline Session offline_session(vault::Account account) {
  app::App app;
  app.status = account.label;
  return Session{.account = std::move(account),
                 .rest = rest::Rest::create("token").value(),
                 .app = std::move(app),
                 .gateway_task = {},
                 .gateway_forwarder = {},
                 .voice_forwarder = {},
                 .gateway_commands = async::make_queue<gateway::GatewayCommand>().first,
                 .gateway_session_id = std::nullopt,
                 .pending_voice_channel = std::nullopt,
                 .voice = std::nullopt,
                 .voice_events = async::make_queue<voice::VoiceEvent>().first,
                 .spawn_voice = {}};
}

// Runs the main loop on one thread with stand-ins around it: a draw that counts and records
// the status of the App it was given, scripted key handling, a recording dispatcher, the real
// event application, hand-moved clocks and no ticker (the test sends the ticks and reads the
// plans the loop gave the ticker).
class LoopHarness {
 public:
  explicit LoopHarness(std::vector<vault::Account> accounts) : accounts_(std::move(accounts)) {}

  // Starts the loop showing the first account and runs it until it waits.
  void start() {
    LoopSeams seams;
    seams.start_session = [this](vault::Account account, LoopTx tx) { return start_session(std::move(account), tx); };
    seams.workers = context_.get_executor();
    seams.draw = [this](tui::Frame& frame, const app::App& app) {
      frames.push_back(app.status);
      frame_ticks.push_back(app.tick);
      if (draw) draw(frame, app);
    };
    seams.handle_key = [this](app::App& app, const term::KeyEvent& key) {
      if (record) keys.push_back(key);
      return keymap ? keymap(app, key) : app::Action{};
    };
    seams.handle_paste = [this](app::App& app, const term::PasteEvent& paste) {
      if (record) pastes.push_back(paste.text);
      if (pastemap) pastemap(app, paste);
    };
    seams.dispatch = [this](Session& session, LoopTx, app::Action action) {
      if (std::holds_alternative<app::Action::Quit>(action.kind)) session.app.should_quit = true;
      if (record) dispatched.emplace_back(session.account.user_id, std::move(action));
    };
    seams.apply_event = [this](Session& session, std::optional<app::Action>& out, AppEvent event,
                               std::chrono::steady_clock::time_point at) {
      if (record) applied.push_back(session.account.user_id);
      apply_event_inner(out, session, std::move(event), at);
    };
    seams.open_events = [this]() -> Result<std::unique_ptr<term::TermEvents>> {
      auto events = std::make_unique<ScriptedEvents>();
      events->stop_on(stop);
      events_ = events.get();
      return std::unique_ptr<term::TermEvents>(std::move(events));
    };
    seams.start_ticker = [this](LoopTx, TickPlanRx plans) { plans_.emplace(std::move(plans)); };
    seams.start_auto_delete = [this](const Session& session, app::OpsecEntry entry, std::string, LoopTx) {
      auto_deletes.emplace_back(session.account.user_id, std::move(entry.message_id));
    };
    seams.now = [this] { return clock ? clock() : now; };
    seams.wall_now = [this] { return wall_epoch + (now - epoch); };
    seams.add_account = [this](tui::Surface&, term::TermEvents&) -> async::awaitable<Result<std::optional<vault::Account>>> {
      ++add_dialogs;
      co_return add_dialog ? add_dialog() : Result<std::optional<vault::Account>>(std::nullopt);
    };
    seams.save_accounts = [this](std::string_view with, const vault::Change& change) -> Status {
      saves.emplace_back(std::string(with), change);
      return save_result;
    };
    if (store) save_to(seams, store);
    std::optional<crypto::SecretText> secret;
    if (password) secret.emplace(*password);
    surface_ = tui::Surface::create(backend).value();
    boost::asio::co_spawn(context_,
                          run_app_loop(*surface_, accounts_, accounts_.front().user_id, std::move(secret), std::move(seams)),
                          [this](std::exception_ptr fault, Status status) {
                            if (fault) std::rethrow_exception(fault);
                            result = std::move(status);
                          });
    settle();
  }

  void key(term::KeyEvent key) { terminal(term::TermEvent(key)); }
  // Queues without running the loop, so that what is queued waits for one pass.
  void queue_key(term::KeyEvent key) { queue_terminal(key); }
  void queue_terminal(term::TermEvent event) {
    events_->push(term::NextEvent(std::optional<term::TermEvent>(std::move(event))));
  }
  void queue_event(LoopEvent event) { tx_->send(std::move(event)); }
  void terminal(term::TermEvent event) {
    events_->push(term::NextEvent(std::optional<term::TermEvent>(std::move(event))));
    settle();
  }
  void end_terminal(std::optional<Error> error = std::nullopt) {
    if (error) events_->push(term::NextEvent(std::move(*error)));
    else events_->push(term::NextEvent(std::optional<term::TermEvent>()));
    settle();
  }
  void send(LoopEvent event) {
    tx_->send(std::move(event));
    settle();
  }
  // The newest plan the loop gave the ticker.
  TickPlan plan() {
    while (auto newer = plans_->try_recv()) plan_ = *newer;
    return plan_;
  }
  // A tick, as the ticker sends it: one of a one-time plan uses that plan up.
  void tick_at(std::chrono::milliseconds at) {
    if (!plan().beat) plan_ = TickPlan{};
    now = epoch + at;
    send(LoopEvent::Tick{});
  }
  void settle() { context_.poll(); context_.restart(); }
  // Lets the held start of `user_id` answer.
  void answer(const std::string& user_id) {
    if (auto waiting = answers_.extract(user_id)) waiting.mapped()->notify();
    settle();
  }
  bool ended() const { return result.has_value(); }

  // Stand-in behaviour a test may set before `start`.
  std::function<app::Action(app::App&, const term::KeyEvent&)> keymap;
  std::function<void(app::App&, const term::PasteEvent&)> pastemap;
  std::function<void(tui::Frame&, const app::App&)> draw;  // a real drawing, after the count
  std::function<std::chrono::steady_clock::time_point()> clock;  // instead of the hand-moved `now`
  bool record = true;  // false: keys, actions and applied events go unrecorded (floods of them)
  std::function<void(Session&)> prepare;                       // the fresh session of an account
  std::function<void(const std::string&, LoopTx&)> on_start;  // runs while a start is awaited
  std::map<std::string, Error> refuse;                          // accounts whose start fails
  std::set<std::string> held;                                   // accounts whose start waits for `answer`
  std::optional<std::string> password;                          // the vault's, when it has one
  std::function<Result<std::optional<vault::Account>>()> add_dialog;  // default: cancelled
  Status save_result;
  std::shared_ptr<vault::Vault> store;  // a real vault the saves go to, unrecorded, instead
  async::StopFlag stop;  // the terminal's, as the stop signals raise it

  // What happened.
  std::vector<std::string> frames;  // the shown App's status, once per frame drawn
  std::vector<std::size_t> frame_ticks;  // the shown App's spinner counter, per frame
  std::vector<term::KeyEvent> keys;
  std::vector<std::string> pastes;  // the text of each paste handed to the shown account
  std::vector<std::pair<std::string, app::Action>> dispatched;
  std::vector<std::string> started;
  std::vector<std::string> applied;
  std::vector<std::pair<std::string, std::string>> auto_deletes;  // account and message id
  int add_dialogs = 0;
  std::vector<std::pair<std::string, vault::Change>> saves;  // password and change
  std::optional<Status> result;

  const std::chrono::steady_clock::time_point epoch{std::chrono::hours(1)};
  std::chrono::steady_clock::time_point now = epoch;
  const std::chrono::system_clock::time_point wall_epoch{std::chrono::seconds(1'700'000'000)};  // at `epoch`
  test::TestBackend backend{80, 24};

 private:
  std::vector<vault::Account> accounts_;
  std::unique_ptr<tui::Surface> surface_;
  boost::asio::io_context context_;  // after the surface: the loop's frame goes first
  ScriptedEvents* events_ = nullptr;
  std::optional<LoopTx> tx_;
  std::optional<TickPlanRx> plans_;
  TickPlan plan_;
  std::map<std::string, std::shared_ptr<async::Waiter>> answers_;  // the held starts

  // A member, not the seam's lambda, so a held start may outlive the loop and its seams.
  async::awaitable<Result<Session>> start_session(vault::Account account, LoopTx tx) {
    started.push_back(account.user_id);
    if (!tx_) tx_.emplace(tx);
    if (on_start) on_start(account.user_id, tx);
    if (held.contains(account.user_id)) {
      auto waiter = async::Waiter::make();
      answers_[account.user_id] = waiter;
      co_await waiter->wait();
    }
    if (auto refusal = refuse.find(account.user_id); refusal != refuse.end()) co_return refusal->second;
    Session session = offline_session(std::move(account));
    if (prepare) prepare(session);
    co_return session;
  }
};

// A MESSAGE_CREATE from another user for the session under `key`.
inline LoopEvent message_for(std::string key, std::string channel, std::string id) {
  gateway::GatewayEvent::MessageCreate create{app::testing::message(id, channel, app::testing::user("u9", "them"))};
  return LoopEvent::Session{std::move(key), AppEvent::Gateway{gateway::GatewayEvent{std::move(create)}}};
}

// The screen as the terminal shows it, one line per row.
inline std::string screen_text(const LoopHarness& h) {
  std::string out;
  for (const auto& row : test::rows(h.backend.model().screen())) out += row + "\n";
  return out;
}

inline std::vector<vault::Account> accounts(std::initializer_list<const char*> labels) {
  std::vector<vault::Account> out;
  int id = 1;
  for (const char* label : labels) out.push_back({label, std::to_string(id++), label, "token"});
  return out;
}

}  // namespace kestrel::main::testing
