/*
 * Builds a Session wired to in-memory queues. Gateway commands and voice events land in receivers
 * the test drains, and spawn_voice records each started call in `calls` instead of connecting.
 * apply runs apply_event_inner at the fixture's clock `now`. RecordedCall keeps the receiving ends
 * of a call's command queue and its stop oneshot, so a test can check that the session told the
 * call to stop.
 */
#pragma once

#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "app/fixtures.hpp"
#include "main/events/apply_event.hpp"
#include "main/shared/session.hpp"

namespace kestrel::main::testing {

using namespace kestrel::app::testing;

// A call that the session started, with the ends of its handle that the call would hold.
struct RecordedCall {
  voice::VoiceParams params;
  async::Receiver<voice::VoiceCommand> commands;
  async::OneshotReceiver<std::monostate> stop;
  voice::StartFlags start;

  bool told_to_stop() {
    // Draining stops at the first Shutdown, so commands queued after it stay queued. Commands
    // before it are consumed.
    const bool shut_down_sent = [&] {
      while (auto command = commands.try_recv()) {
        if (std::holds_alternative<voice::VoiceCommand::Shutdown>(command->kind)) return true;
      }
      return false;
    }();
    // The stop oneshot is read only when a Shutdown was found. The call counts as told to stop
    // only when both a Shutdown and a stop signal arrived.
    return shut_down_sent && stop.try_recv().has_value();
  }
};

// A session with no network behind it: its Gateway commands and voice events stay in queues
// the test reads, and starting a call records the call instead of connecting.
class SessionFixture {
 public:
  // Both queue pairs are made once here. The sender ends go into the session and the receiver ends
  // go to the fixture.
  SessionFixture() : SessionFixture(async::make_queue<gateway::GatewayCommand>(), async::make_queue<voice::VoiceEvent>()) {}

  app::App& app() { return session.app; }

  // Applies the event at `now` and returns the follow-up.
  std::optional<app::Action> apply(AppEvent event) {
    std::optional<app::Action> out = app::Action{};  // apply_event_inner must overwrite it
    apply_event_inner(out, session, std::move(event), now);
    return out;
  }
  // The follow-up action is discarded. Use apply when it matters.
  void gateway(gateway::GatewayEvent::Kind event) { apply(AppEvent::Gateway{{std::move(event)}}); }
  void voice_event(voice::VoiceEvent::Kind event) { apply(AppEvent::Voice{{std::move(event)}}); }

  // Drains every queued Gateway command in send order. A second call returns only the commands
  // sent since the first.
  std::vector<gateway::GatewayCommand> sent_commands() {
    std::vector<gateway::GatewayCommand> out;
    while (auto command = commands.try_recv()) out.push_back(std::move(*command));
    return out;
  }

  Session session;
  // Starts one hour past the steady clock's epoch, not at zero.
  std::chrono::steady_clock::time_point now{std::chrono::hours(1)};  // moved by hand
  async::Receiver<gateway::GatewayCommand> commands;
  async::Receiver<voice::VoiceEvent> voice_events;
  // Shared so that the spawn_voice lambda, which captures a copy of the pointer, and the fixture
  // fill and read the same vector.
  std::shared_ptr<std::vector<RecordedCall>> calls = std::make_shared<std::vector<RecordedCall>>();

 private:
  SessionFixture(std::pair<async::Sender<gateway::GatewayCommand>, async::Receiver<gateway::GatewayCommand>> command_queue,
                 std::pair<voice::VoiceEventSender, async::Receiver<voice::VoiceEvent>> voice_queue)
      : session{.account = {"label", "me", "me_name", "token"},
                .rest = rest::Rest::create("token").value(),
                .app = {},
                .gateway_task = {},
                .gateway_forwarder = {},
                .voice_forwarder = {},
                .gateway_commands = std::move(command_queue.first),
                .gateway_session_id = std::nullopt,
                .pending_voice_channel = std::nullopt,
                .voice = std::nullopt,
                .voice_events = std::move(voice_queue.first),
                .spawn_voice = {}},
        commands(std::move(command_queue.second)),
        voice_events(std::move(voice_queue.second)) {
    // Assigned in the body because `calls` is declared after `session` and is not yet built while
    // `session` is initialised.
    session.spawn_voice = [calls = calls](voice::VoiceParams params, voice::VoiceEventSender events,
                                          voice::StartFlags start) {
      auto command_queue = async::make_queue<voice::VoiceCommand>();
      auto stop = async::make_oneshot<std::monostate>();
      // Connecting is sent on the given sender before the call is recorded, just as a real start
      // would report it.
      events.send(voice::VoiceEvent{voice::VoiceEvent::Connecting{}});
      // The record keeps the receiver ends and the returned handle keeps the sender ends. Whatever
      // the session sends through the handle can then be read by told_to_stop.
      calls->push_back({std::move(params), std::move(command_queue.second), std::move(stop.second), start});
      return voice::VoiceHandle{std::move(command_queue.first), std::move(stop.first)};
    };
  }
};

}  // namespace kestrel::main::testing
