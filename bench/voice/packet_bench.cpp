/*
 * Times the voice work done for each frame: sealing and then opening one RTP packet around a fixed
 * Opus payload, and encoding then decoding one frame of two interleaved channels. The input frame
 * is built once, outside the timed loop.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "voice/opus_codec.hpp"
#include "voice/rtp_packet.hpp"

namespace kestrel::voice {
namespace {

// 20 ms of a 440 Hz tone with some noise, so that the encoder has real work.
std::vector<std::int16_t> speech_like_frame() {
  std::vector<std::int16_t> frame(frame_samples);
  std::uint32_t noise = 12345;
  for (std::size_t i = 0; i < frame_samples_per_channel; ++i) {
    // A linear congruential step. It gives the same noise on every run without touching a global
    // random state.
    noise = noise * 1664525 + 1013904223;
    const double tone = std::sin(2 * 3.14159265358979 * 440.0 * static_cast<double>(i) / 48000.0);
    // noise >> 20 keeps 12 bits (0..4095), and subtracting 2048 centres them on zero. Added to a
    // tone of ±8000, the sum stays within about ±10048, well inside int16.
    const auto sample = static_cast<std::int16_t>(tone * 8000 + static_cast<double>(noise >> 20) - 2048);
    frame[2 * i] = sample;
    frame[2 * i + 1] = sample;
  }
  return frame;
}

void SealAndOpenOnePacket(benchmark::State& state) {
  SecretKey key{};
  std::fill(key.data(), key.data() + SecretKey::size(), 7);
  // A typical voice frame's Opus packet is around 100 to 160 bytes.
  const std::vector<std::uint8_t> opus(160, 0x5A);
  std::uint32_t counter = 1;
  for (auto _ : state) {
    // counter++ gives each sealed packet a new counter value, so no two iterations seal with the
    // same one.
    auto packet = seal_packet({1, 960, 42}, opus, key, counter++);
    auto opened = open_packet(*packet, key);
    benchmark::DoNotOptimize(opened);
  }
}
BENCHMARK(SealAndOpenOnePacket);

void EncodeAndDecodeOneFrame(benchmark::State& state) {
  auto encoder = VoiceEncoder::create();
  auto decoder = VoiceDecoder::create();
  const auto frame = speech_like_frame();
  std::vector<std::uint8_t> encoded(max_opus_packet);
  std::vector<std::int16_t> decoded(frame_samples);
  for (auto _ : state) {
    auto length = encoder->encode(frame, encoded);
    // Only the first *length bytes are real packet data. The rest of the max_opus_packet buffer is
    // left unused.
    auto frames = decoder->decode(std::span(encoded).first(*length), decoded);
    benchmark::DoNotOptimize(frames);
  }
}
BENCHMARK(EncodeAndDecodeOneFrame);

}  // namespace
}  // namespace kestrel::voice
