#include "voice/opus_codec.hpp"

#include <opus.h>

#include <algorithm>
#include <cassert>
#include <string>

namespace kestrel::voice {

void VoiceEncoder::Destroy::operator()(OpusEncoder* encoder) const { opus_encoder_destroy(encoder); }
void VoiceDecoder::Destroy::operator()(OpusDecoder* decoder) const { opus_decoder_destroy(decoder); }

Result<VoiceEncoder> VoiceEncoder::create() {
  int error = OPUS_OK;
  OpusEncoder* encoder = opus_encoder_create(48000, 2, OPUS_APPLICATION_VOIP, &error);
  if (error != OPUS_OK || !encoder) return Error(std::string("opus encoder: ") + opus_strerror(error));
  return VoiceEncoder(encoder);
}

Result<std::size_t> VoiceEncoder::encode(std::span<const std::int16_t> frame, std::span<std::uint8_t> out) {
  assert(frame.size() == frame_samples);
  const opus_int32 room = static_cast<opus_int32>(std::min<std::size_t>(out.size(), max_opus_packet));
  const opus_int32 length = opus_encode(encoder_.get(), frame.data(), static_cast<int>(frame_samples_per_channel),
                                        out.data(), room);
  if (length < 0) return Error(opus_strerror(length));
  return static_cast<std::size_t>(length);
}

Result<VoiceDecoder> VoiceDecoder::create() {
  int error = OPUS_OK;
  OpusDecoder* decoder = opus_decoder_create(48000, 2, &error);
  if (error != OPUS_OK || !decoder) return Error(opus_strerror(error)).context("opus decoder");
  return VoiceDecoder(decoder);
}

Result<std::size_t> VoiceDecoder::decode(std::span<const std::uint8_t> packet, std::span<std::int16_t> out) {
  const int frames = opus_decode(decoder_.get(), packet.data(), static_cast<opus_int32>(packet.size()), out.data(),
                                 static_cast<int>(out.size() / 2), 0);
  if (frames < 0) return Error(opus_strerror(frames));
  return static_cast<std::size_t>(frames);
}

}  // namespace kestrel::voice
