/*
 * Tests the rings that sit between the audio device callbacks and the packet loops.
 * capture_data_callback must turn any device's rate and channel count into 48 kHz stereo in
 * CaptureRing. Also covered are sample_from_float's clamping, the size limits of both rings,
 * SampleFifo's order across the wrap, pop_for_frames' conversion back to a device's layout, and
 * playback_data_callback filling integer and float buffers. Shared rings are reached through
 * Guarded::with, as the callbacks do.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "voice/rings.hpp"

namespace kestrel::voice {
namespace {

using Samples = std::vector<std::int16_t>;

// A device buffer of `frames` frames whose frame j holds 10·j + c in channel c, so that every
// sample tells where it came from.
Samples numbered_buffer(std::size_t frames, std::uint16_t channels) {
  Samples out;
  for (std::size_t j = 0; j < frames; ++j)
    for (std::uint16_t c = 0; c < channels; ++c) out.push_back(static_cast<std::int16_t>(10 * j + c));
  return out;
}

Samples captured(const Samples& buffer, std::uint16_t channels, std::uint32_t rate) {
  // A fresh ring per call, so the result holds only this buffer's frames.
  Guarded<CaptureRing> ring;
  capture_data_callback(ring, channels, rate, std::span<const std::int16_t>(buffer));
  return ring.with([](CaptureRing& r) { return r.samples.to_vector(); });
}

TEST(CaptureCallback, ConvertsEachDeviceToFortyEightKilohertzStereo) {
  struct Case {
    const char* name;
    std::uint16_t channels;
    std::uint32_t rate;
    std::size_t device_frames;
    std::size_t ring_frames;
    // Ring frame → the device frame it takes.
    std::vector<std::pair<std::size_t, std::size_t>> picks;
  };
  // For 44.1 kHz, ring frame k takes device frame floor(k · 44100 / 48000): k = 12 gives 11.025,
  // so 11; k = 479 gives 440. For 448 frames, 448 · 48000 / 44100 ≈ 487.6, so 487 ring frames. At
  // 96 kHz a single device frame gives 0.5, so none.
  const Case cases[] = {
      {"48 kHz stereo passes unchanged", 2, 48000, 480, 480, {{0, 0}, {1, 1}, {479, 479}}},
      {"44.1 kHz stereo: 441 frames give 480", 2, 44100, 441, 480, {{0, 0}, {1, 0}, {12, 11}, {479, 440}}},
      {"44.1 kHz stereo: the fraction of 448 frames is dropped", 2, 44100, 448, 487, {{486, 446}}},
      {"96 kHz stereo takes every other frame", 2, 96000, 960, 480, {{0, 0}, {1, 2}, {479, 958}}},
      {"48 kHz mono", 1, 48000, 480, 480, {{0, 0}, {479, 479}}},
      {"44.1 kHz mono", 1, 44100, 441, 480, {{12, 11}, {479, 440}}},
      {"96 kHz mono", 1, 96000, 960, 480, {{1, 2}, {479, 958}}},
      {"a buffer shorter than one 48 kHz frame adds nothing", 2, 96000, 1, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Samples ring = captured(numbered_buffer(c.device_frames, c.channels), c.channels, c.rate);
    // The ring always holds stereo, two samples per frame.
    ASSERT_EQ(ring.size(), 2 * c.ring_frames);
    for (auto [k, j] : c.picks) {
      const auto left = static_cast<std::int16_t>(10 * j);
      // A mono device's one channel is heard on both sides.
      const auto right = static_cast<std::int16_t>(c.channels == 2 ? 10 * j + 1 : 10 * j);
      EXPECT_EQ(ring[2 * k], left) << "frame " << k;
      EXPECT_EQ(ring[2 * k + 1], right) << "frame " << k;
    }
  }
}

TEST(CaptureCallback, ReadsTwoChannelsOfWiderDevicesAndDuplicatesMono) {
  // Each mono sample becomes a left and right pair.
  EXPECT_EQ(captured({100, 7}, 1, 48000), (Samples{100, 100, 7, 7}));
  // A lone sample after the last whole frame is not a frame.
  EXPECT_EQ(captured({1, 2, 3}, 2, 48000), (Samples{1, 2}));
  // A three-channel device gives up its first two channels; the trailing 9 is a partial frame and
  // is dropped.
  EXPECT_EQ(captured({1, 2, 3, 4, 5, 6, 9}, 3, 48000), (Samples{1, 2, 4, 5}));
}

TEST(FloatSamples, ClampScaleAndTruncateTowardZero) {
  // 0.5 · 32767 = 16383.5 truncates to 16383. Inputs below -1 clamp to -32767, never -32768, and
  // NaN gives 0.
  const std::pair<float, std::int16_t> cases[] = {
      {1.5F, 32767},   {1.0F, 32767},  {0.5F, 16383},  {-2.0F, -32767},
      {-1.0F, -32767}, {-0.5F, -16383}, {0.0F, 0},      {-0.00001F, 0},
      {std::numeric_limits<float>::quiet_NaN(), 0},     {std::numeric_limits<float>::infinity(), 32767},
      {-std::numeric_limits<float>::infinity(), -32767},
  };
  for (auto [x, expected] : cases) EXPECT_EQ(sample_from_float(x), expected) << x;

  // And through the float form of the callback, a mono 96 kHz device.
  Guarded<CaptureRing> ring;
  const std::vector<float> buffer{1.5F, 0.0F, std::nanf(""), 0.0F};
  // At 96 kHz every other frame is kept, so 1.5 and NaN are taken, each duplicated into stereo.
  capture_data_callback(ring, 1, 96000, std::span<const float>(buffer));
  EXPECT_EQ(ring.with([](CaptureRing& r) { return r.samples.to_vector(); }), (Samples{32767, 32767, 0, 0}));
}

TEST(CaptureRing, KeepsItsLimitByDroppingTheOldestSamples) {
  struct Case {
    const char* name;
    std::size_t held;
    std::size_t after;
    std::int16_t oldest_after;  // the ring's front once the frame is in
  };
  // The ring holds 0, 1, 2, ... (mod 2^15) before one frame (-1, -2) is added.
  const Case cases[] = {
      {"room for the frame", CaptureRing::limit - 2, CaptureRing::limit, 0},
      {"one sample short of full: two are dropped", CaptureRing::limit - 1, CaptureRing::limit - 1, 2},
      {"full: the two oldest go", CaptureRing::limit, CaptureRing::limit, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CaptureRing ring;
    // Values wrap modulo 32768 so the cast never overflows.
    for (std::size_t i = 0; i < c.held; ++i) ring.samples.push_back(static_cast<std::int16_t>(i % 32768));
    ring.push_frame(-1, -2);
    EXPECT_EQ(ring.samples.size(), c.after);
    EXPECT_EQ(ring.samples[0], c.oldest_after);
    EXPECT_EQ(ring.samples[ring.samples.size() - 2], -1);
    EXPECT_EQ(ring.samples[ring.samples.size() - 1], -2);
  }

  // A whole buffer into a full ring: still full, and what it held first is gone.
  Guarded<CaptureRing> full;
  full.with([](CaptureRing& r) {
    while (r.samples.size() < CaptureRing::limit) r.samples.push_back(1);
  });
  const Samples buffer(960, 5);
  // 960 samples are 480 stereo frames; the newest 960 samples are now 5s and the one before them a
  // 1.
  capture_data_callback(full, 2, 48000, std::span<const std::int16_t>(buffer));
  full.with([](CaptureRing& r) {
    EXPECT_EQ(r.samples.size(), CaptureRing::limit);
    EXPECT_EQ(r.samples[r.samples.size() - 960], 5);
    EXPECT_EQ(r.samples[r.samples.size() - 961], 1);
  });
}

TEST(SampleFifo, KeepsOrderAcrossTheWrap) {
  // Capacity 5.
  SampleFifo fifo(5);
  const Samples first{1, 2, 3, 4};
  EXPECT_EQ(fifo.push_back(first), 4u);
  Samples out(3);
  EXPECT_EQ(fifo.pop_front(out), 3u);
  EXPECT_EQ(out, (Samples{1, 2, 3}));
  const Samples more{5, 6, 7, 8, 9};
  // After three pops one sample is left, so there is room for four; the 9 is refused.
  EXPECT_EQ(fifo.push_back(more), 4u) << "only the room is filled";
  EXPECT_EQ(fifo.to_vector(), (Samples{4, 5, 6, 7, 8}));
  Samples all(8, -1);
  EXPECT_EQ(fifo.pop_front(all), 5u);
  // Popping fewer than `all` holds leaves the rest of the output untouched.
  EXPECT_EQ(all, (Samples{4, 5, 6, 7, 8, -1, -1, -1}));
  EXPECT_TRUE(fifo.empty());
}

PlaybackRing ring_holding(const Samples& samples) {
  PlaybackRing ring;
  ring.append(samples);
  return ring;
}

TEST(PlaybackRing, PopsWhatADeviceNeedsInItsLayout) {
  // Ring frames (1, -1), (2, -2), ...
  Samples frames;
  for (int i = 1; i <= 1000; ++i) {
    frames.push_back(static_cast<std::int16_t>(i));
    frames.push_back(static_cast<std::int16_t>(-i));
  }
  struct Case {
    const char* name;
    std::size_t device_frames;
    std::uint32_t rate;
    std::uint16_t channels;
    std::size_t taken;  // samples the ring loses
    Samples first;      // the output's start
  };
  // At 96 kHz four device frames take two ring frames, 4 samples. Mono gets the mean of (i, -i),
  // which is 0, and three frames take 6 samples.
  const Case cases[] = {
      {"48 kHz stereo", 4, 48000, 2, 8, {1, -1, 2, -2, 3, -3, 4, -4}},
      {"44.1 kHz: 441 frames take 480 ring frames", 441, 44100, 2, 960, {1, -1, 2, -2, 3, -3}},
      {"96 kHz plays each frame twice", 4, 96000, 2, 4, {1, -1, 1, -1, 2, -2, 2, -2}},
      {"mono gets the mean", 3, 48000, 1, 6, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlaybackRing ring = ring_holding(frames);
    const Samples out = ring.pop_for_frames(c.device_frames, c.rate, c.channels);
    EXPECT_EQ(out.size(), c.device_frames * c.channels);
    EXPECT_EQ(Samples(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(c.first.size())), c.first);
    EXPECT_EQ(ring.samples.size(), frames.size() - c.taken);
    // After n samples are taken, the front is the left sample of frame n / 2 + 1.
    EXPECT_EQ(ring.samples[0], static_cast<std::int16_t>(c.taken / 2 + 1)) << "the rest moves to the front";
  }
  // 44.1 kHz: device frame 440 takes ring frame floor(440 · 48000 / 44100) = 478, the 479th.
  PlaybackRing ring = ring_holding(frames);
  const Samples out = ring.pop_for_frames(441, 44100, 2);
  // Sample 880 is the left channel of device frame 440.
  EXPECT_EQ(out[880], 479);
}

TEST(PlaybackRing, MonoMeanTruncatesTowardZero) {
  PlaybackRing ring = ring_holding({-3, 0, 3, 0, -32768, -32768, 32767, 32767});
  // (-3 + 0) / 2 = -1.5 truncates to -1. The mean of two -32768s is still -32768, with no
  // overflow.
  EXPECT_EQ(ring.pop_for_frames(4, 48000, 1), (Samples{-1, 1, -32768, 32767}));
}

TEST(PlaybackRing, ShortOrEmptyRingPlaysSilenceForTheRest) {
  PlaybackRing empty;
  EXPECT_EQ(empty.pop_for_frames(4, 48000, 2), Samples(8, 0));

  PlaybackRing short_ring = ring_holding(Samples(100, 7));
  const Samples out = short_ring.pop_for_frames(480, 48000, 2);
  ASSERT_EQ(out.size(), 960u);
  // 100 samples are 50 stereo frames, and the other 430 frames are zeros.
  EXPECT_EQ(Samples(out.begin(), out.begin() + 100), Samples(100, 7)) << "50 frames of audio";
  EXPECT_EQ(Samples(out.begin() + 100, out.end()), Samples(860, 0)) << "then silence";
  EXPECT_TRUE(short_ring.samples.empty());
}

TEST(PlaybackRing, AppendKeepsTheLimit) {
  PlaybackRing ring;
  ring.append(Samples(PlaybackRing::limit - 1000, 1));
  // A partial frame is kept: 1000 of the 1920 samples fit.
  EXPECT_EQ(ring.append(Samples(1920, 2)), 1000u) << "only the frame's beginning fits";
  EXPECT_EQ(ring.samples.size(), PlaybackRing::limit);
  EXPECT_EQ(ring.samples[PlaybackRing::limit - 1], 2);
  EXPECT_EQ(ring.append(Samples(1920, 3)), 0u) << "a full ring drops the frame whole";
  EXPECT_EQ(ring.samples[PlaybackRing::limit - 1], 2);
}

TEST(PlaybackCallback, FillsIntegerAndFloatBuffers) {
  Guarded<PlaybackRing> ring;
  ring.with([](PlaybackRing& r) { r.append(Samples{32767, -32768, 100, 200}); });
  std::vector<float> floats(6, 9.0F);  // three stereo frames; the ring has two
  std::vector<std::int16_t> scratch;
  playback_data_callback(ring, 2, 48000, std::span<float>(floats), scratch);
  // Samples are divided by 32767, so 32767 gives exactly 1.0 and -32768 gives slightly below -1.
  EXPECT_EQ(floats[0], 1.0F);
  EXPECT_LT(floats[1], -1.0F);
  EXPECT_FLOAT_EQ(floats[2], 100.0F / 32767.0F);
  // The third frame finds the ring empty and is silence.
  EXPECT_EQ(floats[4], 0.0F);
  EXPECT_EQ(floats[5], 0.0F);

  // A buffer whose length is not a whole number of frames: the odd sample is silence.
  ring.with([](PlaybackRing& r) { r.append(Samples{5, 6, 7, 8}); });
  Samples ints(5, 9);
  // Five samples make two stereo frames and one leftover sample, which is written as 0.
  playback_data_callback(ring, 2, 48000, std::span<std::int16_t>(ints));
  EXPECT_EQ(ints, (Samples{5, 6, 7, 8, 0}));
}

}  // namespace
}  // namespace kestrel::voice
