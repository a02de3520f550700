/*
 * Builds the LoopSeams that the main loop calls into. Each seam is a lambda that ties a library
 * function to the runtime's worker executor or to setup the lambda captured. handing_on returns an
 * opener that first gives out the event stream the dialogs already read from, then opens fresh
 * streams tied to the stop flag. save_to points the save and unsaved seams at one shared vault.
 * loop_seams installs a default-constructed vault, which a later save_to call replaces. The own
 * user passed in reaches only the first session started.
 */
#include "main/process/loop_seams.hpp"

#include <memory>
#include <utility>

#include "input/handle_key.hpp"
#include "main/dispatch/dispatch.hpp"
#include "main/dispatch/message_tasks.hpp"
#include "main/dispatch/task_frame.hpp"
#include "main/events/apply_event.hpp"
#include "main/loop/ticker.hpp"
#include "main/shared/memory.hpp"
#include "main/shared/task_handle.hpp"
#include "main/startup/add_account.hpp"
#include "main/startup/boot.hpp"
#include "ui/draw.hpp"

namespace kestrel::main {
namespace {

// The switcher's add-account dialog, on the loop's surface and events.
async::awaitable<Result<std::optional<vault::Account>>> add_account_on(tui::Surface& surface, term::TermEvents& events,
                                                                        Runtime runtime) {
  // The runtime is taken by value, so its executors live in the coroutine frame for as long as the
  // dialog stays suspended.
  DialogContext context{surface, events, runtime.workers, runtime.blocking, {}};
  co_return co_await add_account_screen(context);
}

}  // namespace

std::function<Result<std::unique_ptr<term::TermEvents>>()> handing_on(std::unique_ptr<term::TermEvents> events,
                                                                 async::StopFlag stop) {
  // The stream sits behind a shared_ptr because std::function needs a copyable callable, and a
  // lambda holding a unique_ptr directly could not be copied.
  auto opened = std::make_shared<std::unique_ptr<term::TermEvents>>(std::move(events));
  return [opened, stop = std::move(stop)]() -> Result<std::unique_ptr<term::TermEvents>> {
    // Moving out leaves *opened null, so only the first call hands the dialogs' stream on; every
    // later call opens a fresh one.
    if (*opened) return std::move(*opened);
    // A fresh stream gets the same stop flag, so a caught signal still ends the loop after the
    // stream was reopened.
    auto fresh = term::open_terminal_events();
    if (!fresh) return std::move(fresh).error();
    (*fresh)->stop_on(stop);
    return std::move(*fresh);
  };
}

void save_to(LoopSeams& seams, std::shared_ptr<vault::Vault> store) {
  // The vault's successful value is dropped; only its error survives, turned into a Status.
  seams.save_accounts = [store](std::string_view password, const vault::Change& change) -> Status {
    auto saved = store->save(password, change);
    if (!saved) return std::move(saved).error();
    return {};
  };
  // The answer comes from the store's current unsaved list, checked for this user id through
  // vault::lists_user.
  seams.unsaved = [store](std::string_view user_id) { return vault::lists_user(store->unsaved(), user_id); };
}

LoopSeams loop_seams(const Runtime& runtime, SessionSetup setup, std::optional<types::User> first_me) {
  LoopSeams seams;
  // A shared optional lets std::exchange empty it: the first start_session gets first_me, and
  // every later call gets nullopt and must ask for its user.
  auto unused_me = std::make_shared<std::optional<types::User>>(std::move(first_me));
  seams.start_session = [setup = std::move(setup), unused_me](vault::Account account, LoopTx tx) {
    return start_session(std::move(account), std::move(tx), setup, std::exchange(*unused_me, std::nullopt));
  };
  seams.workers = runtime.workers;
  seams.draw = [](tui::Frame& frame, const app::App& app) { ui::draw(frame, app); };
  seams.handle_key = [](app::App& app, const term::KeyEvent& key) { return input::handle_key(app, key); };
  seams.handle_paste = [](app::App& app, const term::PasteEvent& paste) { input::handle_paste(app, paste); };
  seams.dispatch = [workers = runtime.workers](Session& session, LoopTx tx, app::Action action) {
    dispatch(session, tx, std::move(action), workers);
  };
  seams.apply_event = [](Session& session, std::optional<app::Action>& out, AppEvent event,
                         std::chrono::steady_clock::time_point now) {
    // This is decided before apply_event_inner takes the event by move, because after that the
    // event can no longer be inspected.
    const bool large = frees_a_large_reply(event);
    apply_event_inner(out, session, std::move(event), now);
    // Freed memory is handed back only after large replies, so ordinary events do not pay for the
    // call.
    if (large) return_freed_memory();
  };
  seams.open_events = term::open_terminal_events;
  seams.start_ticker = [workers = runtime.workers](LoopTx tx, TickPlanRx plans) {
    TaskHandle::spawn(workers, ticker(std::move(tx), std::move(plans)));
  };
  seams.start_auto_delete = [workers = runtime.workers](const Session& session, app::OpsecEntry entry,
                                                        std::string key, LoopTx tx) {
    // The starter ties the task to this session's REST client, to the loop's sender and to the
    // given key.
    const TaskStarter tasks{session.rest, tx, key, workers};
    tasks.start(auto_delete_task(tasks.frame(), std::move(entry.channel_id), std::move(entry.message_id)));
  };
  seams.now = [] { return std::chrono::steady_clock::now(); };
  seams.wall_now = [] { return std::chrono::system_clock::now(); };
  seams.add_account = [runtime](tui::Surface& surface, term::TermEvents& events) {
    return add_account_on(surface, events, runtime);
  };
  // A default vault is a placeholder; calling save_to again replaces both seams.
  save_to(seams, std::make_shared<vault::Vault>());
  return seams;
}

}  // namespace kestrel::main
