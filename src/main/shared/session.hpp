#pragma once

#include <optional>
#include <string>

#include "app/app.hpp"
#include "gateway/endpoint.hpp"
#include "gateway/event.hpp"
#include "main/shared/task_handle.hpp"
#include "main/shared/loop_queue.hpp"
#include "platform/async/awaitable.hpp"
#include "platform/async/queue.hpp"
#include "platform/error/result.hpp"
#include "rest/rest.hpp"
#include "types/user.hpp"
#include "vault/account.hpp"
#include "voice/voice.hpp"

namespace kestrel::main {

using GatewayCommandSender = async::Sender<gateway::GatewayCommand>;

// One live account: its REST client, its state and the ends of its background tasks. Only the
// main thread touches it. Dropping it leaves the tasks to run out, closes the Gateway's command
// queue (which ends the connection) and drops the voice handle (which ends a running call).
struct Session {
  vault::Account account;  // account.user_id is the session's key
  rest::Rest rest;
  app::App app;
  TaskHandle gateway_task;
  TaskHandle gateway_forwarder;
  TaskHandle voice_forwarder;
  GatewayCommandSender gateway_commands;
  std::optional<std::string> gateway_session_id;     // from the Gateway's "READY"
  std::optional<std::string> pending_voice_channel;  // a join waiting for its voice server
  std::optional<voice::VoiceHandle> voice;           // the running call
  voice::VoiceEventSender voice_events;              // a copy goes to each call
  voice::Spawn spawn_voice;                          // starts a call; tests record instead
};

// Where a session's tasks run and what they talk to. The defaults are the real service.
struct SessionSetup {
  async::executor workers;    // the worker threads' executor
  rest::Seams rest;           // tests: the fake service's base URL and authority
  gateway::Endpoint gateway;  // tests: the fake Gateway
  voice::Spawn spawn_voice = {};  // none: calls run on `workers`
};

// Proves the account's token with the own-user request, then builds the session's fresh App
// and starts its five tasks: the server and direct-message list fetches, the Gateway
// connection and the two forwarders of Gateway and voice events onto `loop_tx`. Every event
// carries the account's stored user id as its key. A refused token returns the request's error
// and starts nothing. `me`, the own user just read with this token, stands for the request.
async::awaitable<Result<Session>> start_session(vault::Account account, LoopTx loop_tx, SessionSetup setup,
                                                std::optional<types::User> me = std::nullopt);

}  // namespace kestrel::main
