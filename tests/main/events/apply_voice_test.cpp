/*
 * Tests how the session starts, steers and ends voice calls. A VoiceServer gateway event starts a
 * call only when it fits the open popup, the pending join and a session id taken from READY. Voice
 * events update the popup's state. A failure while the popup is open, or a CallDelete for its
 * channel, stops the call. The fixture records each started call in calls, with its params, its
 * start flags and whether it was told to stop.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/shared/session_fixture.hpp"

namespace kestrel::main {
namespace {

using namespace testing;
using gateway::GatewayEvent;
using voice::VoiceEvent;

// A server call's popup: guild_id set, with dm_call left at its default.
app::VoiceModal server_call(std::string channel_id, std::string guild_id) {
  app::VoiceModal modal;
  modal.channel_id = std::move(channel_id);
  modal.guild_id = std::move(guild_id);
  return modal;
}
// A direct-message call has no guild; its VoiceServer event names the channel, as the test below
// shows.
app::VoiceModal dm_call(std::string channel_id) {
  app::VoiceModal modal;
  modal.channel_id = std::move(channel_id);
  modal.dm_call = true;
  return modal;
}

// A join waiting for its voice server: popup open, pending channel set, READY applied.
SessionFixture joining(app::VoiceModal modal) {
  SessionFixture f;
  // READY supplies session id "sess-1" and user "me"; both reappear in the call's VoiceParams.
  f.gateway(GatewayEvent::Ready{"sess-1", "me"});
  f.app().voice_modal = std::move(modal);
  // Marks the join as asked for, as the join request would.
  f.session.pending_voice_channel = f.app().voice_modal->channel_id;
  return f;
}

TEST(ApplyVoice, VoiceServerStartsTheCallOfTheOpenPopup) {
  SessionFixture f = joining(server_call("vc", "g1"));
  f.gateway(GatewayEvent::VoiceServer{"g1", "voice.example:443", "vtoken"});
  ASSERT_EQ(f.calls->size(), 1u);
  // The expected params are the server id, user id, gateway session id, endpoint and token.
  EXPECT_EQ((*f.calls)[0].params, (voice::VoiceParams{"g1", "me", "sess-1", "voice.example:443", "vtoken"}));
  EXPECT_TRUE(f.session.voice);
  // Starting the call uses up the pending join.
  EXPECT_FALSE(f.session.pending_voice_channel);
  // The status stays at what READY left it.
  EXPECT_EQ(f.app().status, "gateway ready");
  // The call's first report goes through the session's own voice queue.
  auto connecting = f.voice_events.try_recv();
  ASSERT_TRUE(connecting);
  EXPECT_EQ(*connecting, VoiceEvent{VoiceEvent::Connecting{}});
}

TEST(ApplyVoice, DirectMessageCallIsNamedByItsChannel) {
  SessionFixture f = joining(dm_call("d1"));
  f.gateway(GatewayEvent::VoiceServer{"d1", "voice.example", "t"});
  EXPECT_EQ(f.calls->size(), 1u);
}

TEST(ApplyVoice, TheCallStartsMutedAndDeafenedAsThePopupShows) {
  // No mute or deafen, mute alone, then both; each must reach the call's start flags unchanged.
  for (const voice::StartFlags shown : {voice::StartFlags{false, false}, voice::StartFlags{true, false},
                                        voice::StartFlags{true, true}}) {
    SessionFixture f = joining(server_call("vc", "g1"));
    f.app().voice_modal->self_mute = shown.muted;
    f.app().voice_modal->self_deaf = shown.deafened;
    f.gateway(GatewayEvent::VoiceServer{"g1", "voice.example", "t"});
    ASSERT_EQ(f.calls->size(), 1u);
    EXPECT_EQ((*f.calls)[0].start, shown);
  }
}

TEST(ApplyVoice, VoiceServerThatDoesNotFitKeepsTheJoinPending) {
  struct Case {
    const char* name;
    void (*arrange)(SessionFixture&);
    // server_id is the id the VoiceServer event carries; "vc" is the channel, which does not fit a
    // server call.
    std::string server_id;
  } cases[] = {
      {"another server", [](SessionFixture&) {}, "g2"},
      {"the channel of a server call", [](SessionFixture&) {}, "vc"},
      {"before READY", [](SessionFixture& f) { f.session.gateway_session_id.reset(); }, "g1"},
      {"no join asked", [](SessionFixture& f) { f.session.pending_voice_channel.reset(); }, "g1"},
      {"popup closed", [](SessionFixture& f) { f.app().voice_modal.reset(); }, "g1"},
      {"server call without server", [](SessionFixture& f) { f.app().voice_modal->guild_id.reset(); }, "g1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SessionFixture f = joining(server_call("vc", "g1"));
    c.arrange(f);
    // Kept so the test can check that a rejected event leaves the pending join exactly as it was.
    const auto pending_before = f.session.pending_voice_channel;
    f.gateway(GatewayEvent::VoiceServer{c.server_id, "voice.example", "t"});
    EXPECT_TRUE(f.calls->empty());
    EXPECT_FALSE(f.session.voice);
    EXPECT_EQ(f.session.pending_voice_channel, pending_before);
  }
  // A later event that fits still starts the call.
  SessionFixture f = joining(server_call("vc", "g1"));
  // With the session id gone, the first VoiceServer is refused; the second READY supplies "sess-2"
  // and the retry uses it.
  f.session.gateway_session_id.reset();
  f.gateway(GatewayEvent::VoiceServer{"g1", "voice.example", "t"});
  f.gateway(GatewayEvent::Ready{"sess-2", "me"});
  f.gateway(GatewayEvent::VoiceServer{"g1", "voice.example", "t"});
  ASSERT_EQ(f.calls->size(), 1u);
  EXPECT_EQ((*f.calls)[0].params.session_id, "sess-2");
}

TEST(ApplyVoice, NewCallStopsTheRunningOne) {
  SessionFixture f = joining(server_call("vc", "g1"));
  f.gateway(GatewayEvent::VoiceServer{"g1", "voice.example", "t1"});
  // Asks for a join again, so that the second VoiceServer fits.
  f.session.pending_voice_channel = "vc";
  f.gateway(GatewayEvent::VoiceServer{"g1", "voice.example", "t2"});
  ASSERT_EQ(f.calls->size(), 2u);
  EXPECT_TRUE((*f.calls)[0].told_to_stop());
  EXPECT_FALSE((*f.calls)[1].told_to_stop());
  EXPECT_EQ((*f.calls)[1].params.token, "t2");
}

TEST(ApplyVoice, CallEventsChangeTheOpenPopup) {
  using State = app::VoiceConnState;
  SessionFixture f = joining(server_call("vc", "g1"));
  f.voice_event(VoiceEvent::Connected{});
  EXPECT_EQ(f.app().voice_modal->state, State(State::Connected{}));
  f.voice_event(VoiceEvent::AudioFailed{"no input device"});
  EXPECT_EQ(f.app().voice_modal->state, State(State::AudioFailed{"no input device"}));
  f.voice_event(VoiceEvent::AudioStarted{});
  // AudioStarted does not clear an audio failure; only a new Connecting replaces it.
  EXPECT_EQ(f.app().voice_modal->state, State(State::AudioFailed{"no input device"}));
  f.voice_event(VoiceEvent::Connecting{});
  EXPECT_EQ(f.app().voice_modal->state, State(State::Connecting{}));
  f.voice_event(VoiceEvent::Speaking{"u1", true});
  f.voice_event(VoiceEvent::Speaking{"u2", true});
  f.voice_event(VoiceEvent::Speaking{"u1", false});
  // The speaking set holds the users whose last report said they were speaking.
  EXPECT_EQ(f.app().voice_modal->speaking, app::TextSet{"u2"});
  EXPECT_EQ(f.app().status, "gateway ready");
}

TEST(ApplyVoice, FailedCallIsShutDownOnlyWhileThePopupIsOpen) {
  // With the popup closed, a failure is ignored and the call is left running.
  SessionFixture closed = joining(server_call("vc", "g1"));
  closed.gateway(GatewayEvent::VoiceServer{"g1", "voice.example", "t"});
  closed.app().voice_modal.reset();
  closed.voice_event(VoiceEvent::Failed{Error("udp: timed out")});
  EXPECT_TRUE(closed.session.voice);
  EXPECT_FALSE((*closed.calls)[0].told_to_stop());

  SessionFixture open = joining(server_call("vc", "g1"));
  open.gateway(GatewayEvent::VoiceServer{"g1", "voice.example", "t"});
  // The error carries a context; the popup shows the innermost cause first, then the context in
  // parentheses.
  open.voice_event(VoiceEvent::Failed{Error("timed out").context("voice ws connect wss://v.example/?v=8")});
  EXPECT_EQ(open.app().voice_modal->state,
            app::VoiceConnState(app::VoiceConnState::Failed{"timed out (voice ws connect wss://v.example/?v=8)"}))
      << "its innermost cause first, then where it struck";
  EXPECT_FALSE(open.session.voice);
  EXPECT_TRUE((*open.calls)[0].told_to_stop());
  EXPECT_EQ(open.app().status, "gateway ready");
}

TEST(ApplyVoice, CallEndedByTheServiceClosesThePopupAndEndsTheCall) {
  SessionFixture f = joining(server_call("vc", "g1"));
  f.gateway(GatewayEvent::VoiceServer{"g1", "voice.example", "t"});
  // A CallDelete for another channel changes nothing and sends no command.
  f.gateway(GatewayEvent::CallDelete{"other"});
  EXPECT_TRUE(f.app().voice_modal);
  EXPECT_TRUE(f.session.voice);
  EXPECT_TRUE(f.sent_commands().empty());

  f.gateway(GatewayEvent::CallDelete{"vc"});
  EXPECT_FALSE(f.app().voice_modal);
  EXPECT_EQ(f.app().status, "call ended");
  EXPECT_FALSE(f.session.voice);
  EXPECT_TRUE((*f.calls)[0].told_to_stop());
  // Leaving is announced with a voice-state update for g1 with no channel, not muted and not
  // deafened.
  EXPECT_EQ(f.sent_commands(), (std::vector<gateway::GatewayCommand>{
                                   {gateway::GatewayCommand::UpdateVoiceState{"g1", std::nullopt, false, false}}}));
}

}  // namespace
}  // namespace kestrel::main
