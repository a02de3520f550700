#pragma once

// The two packet loops of a call, between its sample rings and the voice server's UDP
// endpoint. The send loop takes 20 ms of captured audio every 20 ms, encodes it with Opus,
// seals it and sends it; the receive loop opens every datagram, decodes it with the decoder of
// its SSRC and appends the audio to the playback ring.
//
// Both loops share one socket, connected to the voice server: run both on the socket's own
// executor (a strand) so that the socket is never used from two threads at once. They end only
// on a fatal error or when cancelled; a cancelled loop returns nothing and reports nothing.
// Cancel a task by spawning it with a bound cancellation slot and emitting terminal
// cancellation on that same executor; the loop ends at its next wait and frees its codecs.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/ip/udp.hpp>

#include "platform/async/awaitable.hpp"
#include "platform/error/error.hpp"
#include "voice/channels.hpp"
#include "voice/rings.hpp"
#include "voice/rtp_packet.hpp"

namespace kestrel::voice {

using UdpSocket = boost::asio::ip::udp::socket;

// What both loops share, read-only; the voice session holds it too.
struct PacketLink {
  std::shared_ptr<UdpSocket> socket;
  std::shared_ptr<const SecretKey> key;
  std::shared_ptr<const std::string> mode;  // the encryption mode the session chose
};

// Runs until a fatal error and returns it; nothing when cancelled. While `muted` is set the
// captured audio is taken and thrown away, and nothing is sent.
async::awaitable<std::optional<Error>> udp_send_loop(PacketLink link, SharedCaptureRing capture, std::uint32_t ssrc,
                                                     std::shared_ptr<const std::atomic<bool>> muted);

// Runs until a fatal error and returns it; nothing when cancelled. While `deafened` is set
// packets are still opened and decoded, but nothing reaches the playback ring.
async::awaitable<std::optional<Error>> udp_recv_loop(PacketLink link, SharedPlaybackRing playback,
                                                     std::shared_ptr<const std::atomic<bool>> deafened);

// The two packet tasks: each runs its loop and reports a fatal error as VoiceEvent::Failed,
// within the context "udp send" or "udp recv".
async::awaitable<void> udp_send_task(PacketLink link, SharedCaptureRing capture, std::uint32_t ssrc,
                                     std::shared_ptr<const std::atomic<bool>> muted, VoiceEventSender events);
async::awaitable<void> udp_recv_task(PacketLink link, SharedPlaybackRing playback,
                                     std::shared_ptr<const std::atomic<bool>> deafened, VoiceEventSender events);

}  // namespace kestrel::voice
