#include <utility>

#include "app/notice.hpp"
#include "input/account_list_keys.hpp"
#include "main/loop/app_loop.hpp"
#include "main/shared/task_handle.hpp"
#include "vault/account.hpp"

// The account set of the main loop: the switcher, the quick switch, starting the session of an
// account switched to, and adding an account.
namespace kestrel::main {
namespace {

// The status of the shown account while the account switched to signs in.
constexpr std::string_view signing_in = "signing in…";

// Awaits `start` and hands its outcome to the loop; an outcome the ended loop cannot take is
// dropped with its session.
async::awaitable<void> deliver_start(std::string key, async::awaitable<Result<Session>> start, StartedTx tx) {
  Result<Session> session = co_await std::move(start);
  tx.send(StartedSession{std::move(key), std::move(session)});
}

}  // namespace

bool AppLoop::on_switching_key(const term::KeyEvent& key) {
  if (auto direction = quick_switch_key(key)) {
    on_quick_switch_key(*direction);
    return true;
  }
  if (quick_switch_ && key.code == term::KeyCode::Enter) {
    commit_quick_switch();
    return true;
  }
  if (quick_switch_ && key.code == term::KeyCode::Esc) {
    quick_switch_.reset();
    return true;
  }
  if (switcher_) {
    using Kind = input::AccountListStep::Kind;
    const input::AccountListStep step = input::handle_switcher_key(*switcher_, accounts_.size(), key);
    switch (step.kind) {
      case Kind::Stay: case Kind::Delete: break;  // the switcher deletes nothing
      case Kind::Leave: switcher_.reset(); break;
      case Kind::Add:
        switcher_.reset();
        add_account_asked_ = true;
        break;
      case Kind::Choose:
        switch_to(step.index);
        switcher_.reset();
        break;
    }
    return true;
  }
  return false;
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
  spawn_start(account);
}

void AppLoop::spawn_start(const vault::Account& account) {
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
    app::show_failure(shown().app, app::failure_notice("session", started.session.error()), seams_.now());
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
  // An account listed but "not saved" is added again to be saved: the save is tried once more.
  const bool listed = vault::lists_user(accounts_, (*added)->user_id);
  if (listed && !(master_password_ && seams_.unsaved && seams_.unsaved((*added)->user_id))) {
    shown().app.status = app::already_added_notice((*added)->username);
    co_return;
  }
  if (!listed) accounts_.push_back((*added)->clone());
  if (!master_password_) co_return;
  std::string& status = shown().app.status;
  const std::string username = (*added)->username;
  if (Status saved = seams_.save_accounts(master_password_->view(), vault::AddAccount{std::move(**added)}); !saved) {
    status = app::failure_notice(app::save_failed, saved.error());
  } else if (app::is_notice_of(status, app::save_failed)) {
    // That failure is mended: this save wrote the accounts it had left out too.
    status = app::saved_notice(username);
  }
}

}  // namespace kestrel::main
