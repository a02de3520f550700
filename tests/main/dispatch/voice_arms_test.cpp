/*
 * Checks the voice actions on a whole Session. Joining, leaving, muting and deafening each queue
 * one UpdateVoiceState Gateway command. When a call is running, they also pass a command to it
 * through a VoiceHandle whose receiving ends the test holds. Any requests start only when run()
 * drives the io_context. Joining a DM that is not loaded fetches its messages and rings the call.
 * Muting and deafening take the other flag from the voice popup, or false when there is no popup.
 * The last case checks that a dropped Gateway or call end does not stop an action.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/dispatch/dispatch_fixture.hpp"
#include "main/shared/session_fixture.hpp"

namespace kestrel::main {
namespace {

using A = app::Action;
using gateway::GatewayCommand;
using Update = GatewayCommand::UpdateVoiceState;
using voice::VoiceCommand;

// The voice arms on a whole session: the Gateway commands they queue, what the running call
// hears, and the requests they start.
struct Rig {
  // The session's client is swapped for one on a scripted transport, whose recorded requests feed
  // requests().
  Rig() { f.session.rest = rest::testing::make_rest(transport, time); }
  // Copying is deleted because the rig owns an io_context and queue ends; each case builds a fresh
  // Rig instead.
  Rig(const Rig&) = delete;

  void dispatch(A action) { main::dispatch(f.session, loop.first, std::move(action), io.get_executor()); }

  // A running call whose handle's other ends the test holds.
  void start_call() {
    // The test keeps the receiving ends, so it can read what the call is told and whether it was
    // stopped.
    auto [commands, command_rx] = async::make_queue<VoiceCommand>();
    auto [stop, stop_rx] = async::make_oneshot<std::monostate>();
    f.session.voice = voice::VoiceHandle{std::move(commands), std::move(stop)};
    call_commands.emplace(std::move(command_rx));
    call_stop.emplace(std::move(stop_rx));
  }
  // Drains every command queued so far without blocking, in queue order.
  std::vector<VoiceCommand> heard() {
    std::vector<VoiceCommand> out;
    while (auto command = call_commands->try_recv()) out.push_back(std::move(*command));
    return out;
  }
  void open_popup(bool muted, bool deafened) {
    app::VoiceModal modal;
    modal.channel_id = "vc";
    modal.guild_id = "g1";
    modal.self_mute = muted;
    modal.self_deaf = deafened;
    f.app().voice_modal = modal;
  }
  // Each request becomes "METHOD path", relative to the test base URL, followed by " body" when
  // there is a JSON body.
  std::vector<std::string> requests() const {
    std::vector<std::string> out;
    for (const auto& r : transport.sent) {
      out.push_back(r.method + " " + r.url.substr(std::string(rest::testing::base).size()) +
                    (r.json_body ? " " + *r.json_body : ""));
    }
    return out;
  }
  // Runs every started task to completion, then unwraps each LoopEvent::Session into its AppEvent.
  std::vector<AppEvent> run() {
    io.run();
    std::vector<AppEvent> events;
    while (auto event = loop.second.try_recv()) events.push_back(std::get<LoopEvent::Session>(event->kind).event);
    return events;
  }

  boost::asio::io_context io;
  rest::testing::ScriptedTransport transport{{{200, {}, "[]"}}, {}};
  rest::testing::FakeTime time;
  testing::SessionFixture f;
  std::pair<LoopTx, LoopRx> loop = async::make_queue<LoopEvent>();
  // Set only by start_call, so these are empty in tests with no running call.
  std::optional<async::Receiver<VoiceCommand>> call_commands;
  std::optional<async::OneshotReceiver<std::monostate>> call_stop;
};

TEST(VoiceArms, JoinMarksThePendingCallAndLoadsAndRingsOnlyWhatItMust) {
  struct Case {
    const char* name;
    A::JoinVoice join;
    bool loaded, loading;
    std::vector<std::string> requests;
  } cases[] = {
      {"ringing a direct message not loaded", {"d1", std::nullopt, true}, false, false,
       {"GET /channels/d1/messages?limit=50", R"(POST /channels/d1/call/ring {"recipients":null})"}},
      {"a server channel already loaded", {"vc", "g1", false}, true, false, {}},
      {"a server channel loading", {"vc", "g1", false}, false, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig t;
    // Both flags are true, yet the expected Update carries false for mute and deaf.
    t.open_popup(true, true);  // a join does not read the popup's flags
    t.f.session.pending_voice_channel = "old";
    if (c.loaded) t.f.app().loaded_channels.insert(c.join.channel_id);
    if (c.loading) t.f.app().loading_messages.insert(c.join.channel_id);
    t.dispatch(c.join);
    EXPECT_EQ(t.f.session.pending_voice_channel, c.join.channel_id);
    // Only an already loaded channel is left unmarked; the other two cases end up marked as
    // loading.
    EXPECT_EQ(t.f.app().loading_messages.contains(c.join.channel_id), !c.loaded);
    EXPECT_EQ(t.f.sent_commands(),
              (std::vector<GatewayCommand>{{Update{c.join.guild_id, c.join.channel_id, false, false}}}));
    t.run();
    // Only the unloaded DM sends requests: a 50-message load followed by a ring with null
    // recipients.
    EXPECT_EQ(t.requests(), c.requests);
    EXPECT_FALSE(t.f.session.voice);  // the call starts with its voice server
  }
}

TEST(VoiceArms, RingReportsItsOutcomeForTheChannel) {
  Rig t;
  // The first reply answers the message load and the 403 answers the ring, so the ring's event
  // comes second.
  t.transport.script = {{200, {}, "[]"}, {403, {}, R"({"message":"Missing Access"})"}};
  t.dispatch(A::JoinVoice{"d1", std::nullopt, true});
  auto events = t.run();
  ASSERT_EQ(events.size(), 2u);
  const auto& rung = std::get<AppEvent::CallRung>(events[1].kind);
  EXPECT_EQ(rung.channel_id, "d1");
  ASSERT_FALSE(rung.result);
  EXPECT_NE(rung.result.error().outer().find("403"), std::string::npos);
  EXPECT_EQ(rung.result.error().innermost(), "Missing Access") << "the whole error travels";

  Rig ok;
  // With the channel already loaded the ring is the only request, so there is one event, answered
  // by the default "[]" reply.
  ok.f.app().loaded_channels.insert("d1");
  ok.dispatch(A::JoinVoice{"d1", std::nullopt, true});
  auto ok_events = ok.run();
  ASSERT_EQ(ok_events.size(), 1u);
  EXPECT_TRUE(std::get<AppEvent::CallRung>(ok_events[0].kind).result);
}

TEST(VoiceArms, LeaveHangsUpAndClearsThePendingJoin) {
  for (bool running : {true, false}) {
    SCOPED_TRACE(running ? "during a call" : "while joining");
    Rig t;
    if (running) t.start_call();
    t.f.session.pending_voice_channel = "vc";
    t.dispatch(A::LeaveVoice{"vc", "g1"});
    EXPECT_FALSE(t.f.session.voice);
    EXPECT_FALSE(t.f.session.pending_voice_channel);
    // Leaving sends an Update with no channel, and with mute and deaf both false.
    EXPECT_EQ(t.f.sent_commands(), (std::vector<GatewayCommand>{{Update{"g1", std::nullopt, false, false}}}));
    if (running) {
      // During a call, the stop oneshot fires and Shutdown is queued, and the session drops its
      // handle.
      EXPECT_EQ(t.call_stop->try_recv(), std::monostate{});
      EXPECT_EQ(t.heard(), (std::vector<VoiceCommand>{{VoiceCommand::Shutdown{}}}));
    }
    t.run();
    EXPECT_TRUE(t.transport.sent.empty());
  }
}

TEST(VoiceArms, MuteAndDeafenTakeTheOtherFlagFromThePopup) {
  struct Case {
    const char* name;
    bool popup, popup_muted, popup_deafened, running;
    A action;
    Update update;
    std::vector<VoiceCommand> heard;
  } cases[] = {
      {"mute while the popup shows deafened", true, false, true, true, A::SetSelfMute{"vc", "g1", true},
       Update{"g1", "vc", true, true}, {{VoiceCommand::SetMute{true}}}},
      {"unmute", true, true, false, true, A::SetSelfMute{"vc", "g1", false}, Update{"g1", "vc", false, false},
       {{VoiceCommand::SetMute{false}}}},
      {"deafen with no popup", false, true, true, true, A::SetSelfDeaf{"vc", "g1", true}, Update{"g1", "vc", false, true},
       {{VoiceCommand::SetDeaf{true}}}},
      {"deafen while the popup shows muted", true, true, false, true, A::SetSelfDeaf{"vc", std::nullopt, true},
       Update{std::nullopt, "vc", true, true}, {{VoiceCommand::SetDeaf{true}}}},
      {"mute without a call", true, false, false, false, A::SetSelfMute{"vc", "g1", true}, Update{"g1", "vc", true, false},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig t;
    if (c.popup) t.open_popup(c.popup_muted, c.popup_deafened);
    if (c.running) t.start_call();
    t.dispatch(c.action);
    EXPECT_EQ(t.f.sent_commands(), (std::vector<GatewayCommand>{{c.update}}));
    if (c.running) {
      EXPECT_EQ(t.heard(), c.heard);
      EXPECT_TRUE(t.f.session.voice);
    }
    t.run();
    EXPECT_TRUE(t.transport.sent.empty());
  }
}

TEST(VoiceArms, AGoneGatewayOrCallDropsTheCommandAndTheArmGoesOn) {
  Rig t;
  t.start_call();
  t.call_commands.reset();  // the call has ended
  { auto gone = std::move(t.f.commands); }
  t.dispatch(A::SetSelfMute{"vc", "g1", true});
  t.dispatch(A::JoinVoice{"vc2", "g1", false});
  // The join still records its pending channel and loading mark after both sends have failed.
  EXPECT_EQ(t.f.session.pending_voice_channel, "vc2");
  EXPECT_TRUE(t.f.app().loading_messages.contains("vc2"));
}

}  // namespace
}  // namespace kestrel::main
