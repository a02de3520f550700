#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "main/loop/loop.hpp"
#include "main/loop/switcher.hpp"

// The main loop's state and steps, shared by the files of the loop's room: loop.cpp (the pass),
// account_set.cpp (the accounts, the switcher and the quick switch), ticks.cpp (what the loop
// asks of the ticker and what a tick does). Only those include it.
namespace kestrel::main {

// The outcome of starting the session of the account whose user id is `key`.
struct StartedSession {
  std::string key;
  Result<Session> session;
};
using StartedTx = async::Sender<StartedSession>;
using StartedRx = async::Receiver<StartedSession>;

// The loop's state. Members are declared in the reverse of the order in which the end of the
// loop releases them: the event stream first, then the accounts and sessions (a running call
// ends), then the queue's receiving end and the loop's own sender, so the ticker and late tasks
// find the queue closed.
class AppLoop {
 public:
  AppLoop(tui::Surface& surface, std::vector<vault::Account> accounts, std::string user_id,
          std::optional<crypto::SecretText> master_password, LoopSeams seams, std::pair<LoopTx, LoopRx> queue,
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
  // The pass (loop.cpp).
  // Starts the first session and opens the terminal's events; what the loop ends with instead
  // (a failure, or a stop signal while the session started), if anything.
  async::awaitable<std::optional<Status>> start();
  Status redraw();
  // Takes the input of whichever source gave one in `selected`; a result once the loop is to end.
  // Plain calls, not coroutines, so a key costs no coroutine frames: the one input that needs to
  // wait, the add-account dialog, is only asked for here (`add_account_asked_`) and run by run().
  template <class Selected>
  std::optional<Status> take(Selected& selected);
  // Returns a result once the loop is to end.
  std::optional<Status> on_terminal(term::NextEvent& step);
  void on_key(const term::KeyEvent& key);
  void on_paste(const term::PasteEvent& paste);
  void on_loop_event(LoopEvent event);
  void on_session_event(LoopEvent::Session event);
  // Runs the image pass of each session whose keys or events this pass changed, once.
  void run_due_image_passes();

  // The ticks (ticks.cpp).
  void on_tick();
  bool animating() const;
  void plan_ticks();

  // The accounts and switching between them (account_set.cpp).
  // Takes a key of the quick switch or the open switcher; false for a key neither takes. The
  // switcher's add-account entry only asks for the dialog (`add_account_asked_`).
  bool on_switching_key(const term::KeyEvent& key);
  void on_quick_switch_key(QuickDirection direction);
  void commit_quick_switch();
  void switch_to(std::size_t index);
  // Starts the account's session on the workers; its outcome comes on `started_rx_`.
  void spawn_start(const vault::Account& account);
  void on_started(StartedSession started);
  void show(const std::string& user_id);
  async::awaitable<void> add_account();

  Session& shown() { return sessions_.find(active_)->second; }
  const app::App* live_app(std::string_view user_id) const {
    const auto it = sessions_.find(user_id);
    return it == sessions_.end() ? nullptr : &it->second.app;
  }

  LoopSeams seams_;
  std::optional<crypto::SecretText> master_password_;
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
  std::unique_ptr<term::TermEvents> events_;
  std::optional<Error> fatal_;  // an error of the add-account dialog, which ends the loop
};

}  // namespace kestrel::main
