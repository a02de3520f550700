#pragma once

#include <optional>
#include <string>

#include "app/app.hpp"
#include "gateway/event.hpp"
#include "main/shared/task_handle.hpp"
#include "platform/async/queue.hpp"
#include "rest/rest.hpp"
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

}  // namespace kestrel::main
