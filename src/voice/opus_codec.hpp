#pragma once

// The call's Opus codec states: 48 kHz stereo, 20 ms frames of 960 samples per channel.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/error/result.hpp"

struct OpusEncoder;
struct OpusDecoder;

namespace kestrel::voice {

inline constexpr std::size_t frame_samples_per_channel = 960;     // 20 ms at 48 kHz
inline constexpr std::size_t frame_samples = 2 * frame_samples_per_channel;  // interleaved stereo
inline constexpr std::size_t max_opus_packet = 4000;

class VoiceEncoder {
 public:
  // Fails with "opus encoder: {}" and the codec's text.
  static Result<VoiceEncoder> create();

  // Encodes one 20 ms stereo frame of `frame_samples` samples into `out`; the packet's length,
  // or the codec's error.
  Result<std::size_t> encode(std::span<const std::int16_t> frame, std::span<std::uint8_t> out);

 private:
  struct Destroy {
    void operator()(OpusEncoder* encoder) const;
  };
  explicit VoiceEncoder(OpusEncoder* encoder) : encoder_(encoder) {}
  std::unique_ptr<OpusEncoder, Destroy> encoder_;
};

class VoiceDecoder {
 public:
  // Fails with "opus decoder" over the codec's text.
  static Result<VoiceDecoder> create();

  // Decodes one packet without forward error correction into `out`, which has room for
  // `out.size() / 2` frames; the number of stereo frames decoded, or the codec's error (a
  // packet longer than `out` holds is one).
  Result<std::size_t> decode(std::span<const std::uint8_t> packet, std::span<std::int16_t> out);

 private:
  struct Destroy {
    void operator()(OpusDecoder* decoder) const;
  };
  explicit VoiceDecoder(OpusDecoder* decoder) : decoder_(decoder) {}
  std::unique_ptr<OpusDecoder, Destroy> decoder_;
};

}  // namespace kestrel::voice
