/*
 * Runs a call's two UDP loops over one shared connected socket and the `PacketLink` key and mode.
 * The send loop drains 20 ms of capture each tick, encodes it, seals it with advancing RTP
 * counters and sends it. The receive loop opens each datagram, decodes it with a per-SSRC decoder
 * and appends the audio to the playback ring. Both loops check cancellation themselves and return
 * no error when cancelled. The task wrappers turn a fatal error into a Failed event.
 */
#include "voice/packet_loops.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <unordered_map>
#include <vector>

#include <boost/asio/buffer.hpp>
#include <boost/asio/this_coro.hpp>
#include <fmt/format.h>

#include "platform/async/as_result.hpp"
#include "platform/async/interval.hpp"
#include "platform/net/system_reason.hpp"
#include "platform/random/random.hpp"
#include "voice/opus_codec.hpp"

namespace kestrel::voice {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

// One Opus frame's worth of time, matching `frame_samples_per_channel`.
constexpr auto packet_period = 20ms;
// The largest datagram read at once.
constexpr std::size_t receive_buffer_size = 4096;

// With throwing turned off, this is how the loops notice cancellation.
async::awaitable<bool> cancelled() {
  auto state = co_await asio::this_coro::cancellation_state;
  co_return state.cancelled() != asio::cancellation_type::none;
}

// The first packet's sequence number and timestamp are random, the sequence number drawn first.
SendCounters first_counters() {
  // The random 32-bit value is truncated to 16 bits.
  const auto sequence = static_cast<std::uint16_t>(random::next_u32());
  // The third counter starts at 1 and is passed into each sealed packet.
  return {sequence, random::next_u32(), 1};
}

// Takes up to one frame off the front of the ring; silence fills what it lacks.
void take_frame(Guarded<CaptureRing>& ring, std::span<std::int16_t> frame) {
  const std::size_t taken = ring.with([&](CaptureRing& r) { return r.samples.pop_front(frame); });
  // If the ring held only 600 samples, the remaining 1320 of the 1920 are zeroed.
  std::fill(frame.begin() + static_cast<std::ptrdiff_t>(taken), frame.end(), std::int16_t{0});
}

}  // namespace

async::awaitable<std::optional<Error>> udp_send_loop(PacketLink link, SharedCaptureRing capture, std::uint32_t ssrc,
                                                     std::shared_ptr<const std::atomic<bool>> muted) {
  // The loops see cancellation themselves and end without an error, rather than being thrown out
  // of their next wait (this holds for the whole spawned task).
  co_await asio::this_coro::throw_if_cancelled(false);
  auto encoder = VoiceEncoder::create();
  if (!encoder) co_return std::move(encoder).error();
  std::vector<std::int16_t> frame(frame_samples);
  std::vector<std::uint8_t> encoded(max_opus_packet);
  // The counters start at random values once per loop, not once per packet.
  SendCounters counters = first_counters();

  // Missed ticks are skipped rather than run back to back, so a late loop never sends a burst.
  async::Interval interval(co_await asio::this_coro::executor, packet_period, async::MissedTicks::Skip);
  for (;;) {
    if (co_await cancelled() || !co_await interval.tick_unless_cancelled()) co_return std::nullopt;
    // The frame is taken before the mute check, so captured audio is drained and discarded while
    // muted.
    take_frame(*capture, frame);
    if (muted->load(std::memory_order_relaxed)) continue;
    auto length = encoder->encode(frame, encoded);
    if (!length) continue;  // this tick sends nothing
    // The mode is checked on every packet sent. Any mode other than `voice_mode` ends the loop.
    if (*link.mode != voice_mode) co_return Error(fmt::format("unsupported voice mode {}", *link.mode));
    auto packet = seal_packet({counters.sequence, counters.timestamp, ssrc},
                              std::span(encoded).first(*length), *link.key, counters.counter);
    if (!packet) co_return std::move(packet).error();
    // A packet the socket refuses is lost; the call goes on.
    co_await link.socket->async_send(asio::buffer(*packet), async::as_result);
    // The counters advance only for packets that were sealed. Muted or failed-encode ticks leave
    // them unchanged.
    counters.advance();
  }
}

async::awaitable<std::optional<Error>> udp_recv_loop(PacketLink link, SharedPlaybackRing playback,
                                                     std::shared_ptr<const std::atomic<bool>> deafened) {
  co_await asio::this_coro::throw_if_cancelled(false);  // as in the send loop
  std::vector<std::uint8_t> datagram(receive_buffer_size);
  std::vector<std::int16_t> decoded(frame_samples);
  std::unordered_map<std::uint32_t, VoiceDecoder> decoders;

  for (;;) {
    if (co_await cancelled()) co_return std::nullopt;
    auto [error, length] =
        co_await link.socket->async_receive(asio::buffer(datagram), async::as_result);
    // This check comes before the error check, because a receive ended by cancellation comes back
    // as an error and must not be reported as fatal.
    if (co_await cancelled()) co_return std::nullopt;
    if (error) co_return Error(net::system_reason(error));
    // Under an unsupported mode, datagrams are read and dropped.
    if (*link.mode != voice_mode) continue;
    auto opened = open_packet(std::span(datagram).first(length), *link.key);
    // Datagrams that fail to open are dropped without ending the loop.
    if (!opened) continue;

    auto found = decoders.find(opened->ssrc);
    // A decoder is created for each SSRC when its first opened packet arrives. A failure to create
    // one is fatal.
    if (found == decoders.end()) {
      auto decoder = VoiceDecoder::create();
      if (!decoder) co_return std::move(decoder).error();
      found = decoders.emplace(opened->ssrc, std::move(*decoder)).first;
    }
    // An empty payload still creates its SSRC's decoder but decodes nothing.
    if (opened->opus().empty()) continue;
    auto frames = found->second.decode(opened->opus(), decoded);
    if (!frames) continue;
    // Decoding happens even while deafened, so each decoder still sees its sender's whole stream.
    if (deafened->load(std::memory_order_relaxed)) continue;
    // The decoder returns per-channel frames, so the interleaved sample count is twice that
    // number.
    const auto samples = std::span<const std::int16_t>(decoded).first(2 * *frames);
    playback->with([&](PlaybackRing& ring) { ring.append(samples); });
  }
}

async::awaitable<void> udp_send_task(PacketLink link, SharedCaptureRing capture, std::uint32_t ssrc,
                                     std::shared_ptr<const std::atomic<bool>> muted, VoiceEventSender events) {
  auto error = co_await udp_send_loop(std::move(link), std::move(capture), ssrc, std::move(muted));
  // Errors are reported in the "udp send" context; a cancelled loop reports nothing.
  if (error) events.send(VoiceEvent{VoiceEvent::Failed{std::move(*error).context("udp send")}});
}

async::awaitable<void> udp_recv_task(PacketLink link, SharedPlaybackRing playback,
                                     std::shared_ptr<const std::atomic<bool>> deafened, VoiceEventSender events) {
  auto error = co_await udp_recv_loop(std::move(link), std::move(playback), std::move(deafened));
  // Errors are reported in the "udp recv" context; a cancelled loop reports nothing.
  if (error) events.send(VoiceEvent{VoiceEvent::Failed{std::move(*error).context("udp recv")}});
}

}  // namespace kestrel::voice
