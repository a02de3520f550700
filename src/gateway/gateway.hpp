#pragma once

#include <string>

#include <boost/json/value.hpp>

#include "gateway/endpoint.hpp"
#include "gateway/event.hpp"
#include "platform/async/awaitable.hpp"
#include "platform/async/queue.hpp"
#include "platform/error/result.hpp"

namespace kestrel::gateway {

using EventSender = async::Sender<GatewayEvent>;
using CommandReceiver = async::Receiver<GatewayCommand>;

// The account's one Gateway connection: connects, identifies with `token`, keeps the heartbeat,
// turns dispatches into events and sends the voice-state updates it is given. Succeeds only
// when the command queue closes; every other end is an error. Never reconnects.
async::awaitable<Status> run_inner(std::string token, EventSender events, CommandReceiver commands,
                                   Endpoint endpoint = {});

// Sends the events of one voice-state value: its user when that reads, then the state.
void emit_voice_state(const boost::json::value& state, const EventSender& events);

// The session's Gateway task: one run of `run_inner`, whose error, when there is one, goes out
// as GatewayEvent::Failed.
async::awaitable<void> run(std::string token, EventSender events, CommandReceiver commands,
                           Endpoint endpoint = {});

}  // namespace kestrel::gateway
