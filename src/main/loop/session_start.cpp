/*
 * Builds one account's live session. It makes the REST client, whose long rate-limit waits are
 * reported onto the loop queue, and reads the own user unless one is passed in. It then starts the
 * server and direct-message list fetches, the Gateway connection and two forwarders that move
 * Gateway and voice events onto the loop queue under the stored user id. The returned Session owns
 * the task handles, the sending end of Gateway commands and the sending end of voice events.
 */
#include "main/loop/session_start.hpp"

#include <utility>
#include <vector>

#include "gateway/gateway.hpp"
#include "main/dispatch/task_frame.hpp"
#include "main/shared/app_event.hpp"
#include "rest/servers.hpp"
#include "rest/users.hpp"
#include "types/channel.hpp"
#include "types/guild.hpp"

namespace kestrel::main {
namespace {

using async::awaitable;

// Reports whatever the request returned as a single event; the task then ends.
awaitable<void> guild_list_task(TaskFrame frame) {
  auto guilds = co_await rest::guilds(frame.rest);
  frame.report(AppEvent::GuildsLoaded{std::move(guilds)});
}

awaitable<void> dm_list_task(TaskFrame frame) {
  auto dms = co_await rest::dms(frame.rest);
  frame.report(AppEvent::DmsLoaded{std::move(dms)});
}

// Carries each element of `input`, in order and wrapped as `Wrap`, onto the main loop's
// queue; ends when `input` is closed and drained or the main loop's queue is gone.
template <class Wrap, class Element>
awaitable<void> forwarder(std::string key, async::Receiver<Element> input, LoopTx loop_tx) {
  // Each pass takes one element and sends it on, so order is kept; a closed, drained input gives
  // nullopt.
  for (;;) {
    std::optional<Element> next = co_await input.recv();
    if (!next) co_return;
    // A failed send means the main loop's queue is gone, so forwarding stops rather than dropping
    // elements forever.
    if (!loop_tx.send(LoopEvent::Session{key, Wrap{std::move(*next)}})) co_return;
  }
}

// Both loading flags start true, so the account's spinners turn until the list events arrive.
app::App fresh_app(types::User me) {
  app::App app;
  app.remember_user(me);
  app.me = std::move(me);
  app.status = "loading…";
  app.loading_guilds = true;
  app.loading_dms = true;
  return app;
}

}  // namespace

awaitable<Result<Session>> start_session(vault::Account account, LoopTx loop_tx, SessionSetup setup,
                                         std::optional<types::User> me) {
  // The status bar says so while the account's requests wait out a long rate limit.
  const auto tell_long_wait = [loop_tx, key = account.user_id](std::optional<std::chrono::steady_clock::duration> wait) {
    // `loop_tx` and the key are captured by value, so the callback stays usable for as long as the
    // REST client keeps it.
    loop_tx.send(LoopEvent::Session{key, AppEvent::RateLimited{wait}});
  };
  Result<rest::Rest> made = rest::Rest::create(account.token, std::move(setup.rest), tell_long_wait);
  if (!made) co_return std::move(made).error();
  rest::Rest rest = std::move(*made);
  // A passed-in own user skips the request, so a token just checked is not asked about twice.
  if (!me) {
    Result<types::User> asked = co_await rest::me(rest);
    if (!asked) co_return std::move(asked).error();  // nothing has been started yet
    me = std::move(*asked);
  }

  app::App app = fresh_app(std::move(*me));
  // The key is the stored user id, whatever id the own-user reply names.
  const std::string& key = account.user_id;
  // Every task started through `tasks` reports under `key` on `loop_tx` and runs on the workers.
  const TaskStarter tasks{rest, loop_tx, key, setup.workers};
  tasks.start(guild_list_task(tasks.frame()));
  tasks.start(dm_list_task(tasks.frame()));

  // Each queue pair is (sender, receiver): Gateway sends events and receives commands, and the
  // session keeps the command sender.
  auto gateway_events = async::make_queue<gateway::GatewayEvent>();
  auto gateway_commands = async::make_queue<gateway::GatewayCommand>();
  TaskHandle gateway_task = TaskHandle::spawn(
      setup.workers, gateway::run(account.token, std::move(gateway_events.first),
                                  std::move(gateway_commands.second), std::move(setup.gateway)));
  TaskHandle gateway_forwarder = TaskHandle::spawn(
      setup.workers, forwarder<AppEvent::Gateway>(key, std::move(gateway_events.second), loop_tx));

  // The voice sender stays in the session for later voice calls, while its receiver is forwarded
  // from now on.
  auto voice_events = async::make_queue<voice::VoiceEvent>();
  TaskHandle voice_forwarder = TaskHandle::spawn(
      setup.workers, forwarder<AppEvent::Voice>(key, std::move(voice_events.second), loop_tx));

  co_return Session{
      .account = std::move(account),
      .rest = std::move(rest),
      .app = std::move(app),
      .gateway_task = std::move(gateway_task),
      .gateway_forwarder = std::move(gateway_forwarder),
      .voice_forwarder = std::move(voice_forwarder),
      .gateway_commands = std::move(gateway_commands.first),
      .gateway_session_id = std::nullopt,
      .pending_voice_channel = std::nullopt,
      .voice = std::nullopt,
      .voice_events = std::move(voice_events.first),
      .spawn_voice = setup.spawn_voice ? std::move(setup.spawn_voice) : voice::spawner(setup.workers),
  };
}

}  // namespace kestrel::main
