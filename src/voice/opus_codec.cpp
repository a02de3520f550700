/*
 * Wraps Opus encoder and decoder states for 48 kHz stereo in move-only owners. Each call goes
 * through the table from `opus_calls`. Creating a codec requires the table to have loaded, and the
 * destroy functions and codec methods dereference it on that basis.
 */
#include "voice/opus_codec.hpp"

#include <algorithm>
#include <cassert>
#include <string>

#include "voice/opus_calls.hpp"

namespace kestrel::voice {

using detail::opus_calls;

// A codec state exists only once the library's table loaded, so the table is there to end it.
void VoiceEncoder::Destroy::operator()(OpusEncoder* encoder) const { (*opus_calls())->encoder_destroy(encoder); }
void VoiceDecoder::Destroy::operator()(OpusDecoder* decoder) const { (*opus_calls())->decoder_destroy(decoder); }

Result<VoiceEncoder> VoiceEncoder::create() {
  auto calls = opus_calls();
  if (!calls) return std::move(calls).error().context("opus encoder");
  int error = OPUS_OK;
  // 48000 Hz with 2 channels, tuned for voice.
  OpusEncoder* encoder = (*calls)->encoder_create(48000, 2, OPUS_APPLICATION_VOIP, &error);
  // Both the error code and a null state are checked; either one fails creation.
  if (error != OPUS_OK || !encoder) return Error(std::string("opus encoder: ") + (*calls)->strerror(error));
  return VoiceEncoder(encoder);
}

Result<std::size_t> VoiceEncoder::encode(std::span<const std::int16_t> frame, std::span<std::uint8_t> out) {
  // The assertion only holds in debug builds. `encode` reads exactly `frame_samples_per_channel`
  // stereo frames from `frame` whatever its size.
  assert(frame.size() == frame_samples);
  const detail::OpusCalls& calls = **opus_calls();
  // The room is capped at `max_opus_packet`, so a larger `out` buffer still gives at most 4000
  // bytes.
  const opus_int32 room = static_cast<opus_int32>(std::min<std::size_t>(out.size(), max_opus_packet));
  const opus_int32 length = calls.encode(encoder_.get(), frame.data(), static_cast<int>(frame_samples_per_channel),
                                         out.data(), room);
  // A negative length is an Opus error code, turned into the library's text.
  if (length < 0) return Error(calls.strerror(length));
  return static_cast<std::size_t>(length);
}

Result<VoiceDecoder> VoiceDecoder::create() {
  auto calls = opus_calls();
  if (!calls) return std::move(calls).error().context("opus decoder");
  int error = OPUS_OK;
  OpusDecoder* decoder = (*calls)->decoder_create(48000, 2, &error);
  // A null state or an error code fails with the codec's text under "opus decoder".
  if (error != OPUS_OK || !decoder) return Error((*calls)->strerror(error)).context("opus decoder");
  return VoiceDecoder(decoder);
}

Result<std::size_t> VoiceDecoder::decode(std::span<const std::uint8_t> packet, std::span<std::int16_t> out) {
  const detail::OpusCalls& calls = **opus_calls();
  // The capacity is given per channel. For example, 1920 interleaved samples give room for 960
  // frames. The final 0 turns off forward error correction.
  const int frames = calls.decode(decoder_.get(), packet.data(), static_cast<opus_int32>(packet.size()), out.data(),
                                  static_cast<int>(out.size() / 2), 0);
  if (frames < 0) return Error(calls.strerror(frames));
  // The count is per channel; callers double it for interleaved samples.
  return static_cast<std::size_t>(frames);
}

}  // namespace kestrel::voice
