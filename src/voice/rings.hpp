#pragma once

// The two sample rings of a call. Both hold 48 kHz interleaved stereo signed 16-bit audio, at
// most two seconds of it: the capture ring is filled by the microphone's callback and emptied
// 20 ms at a time by the send loop; the playback ring is filled by the receive loop and emptied
// by the output device's callback, which converts it to the device's rate and channel count.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

#include "voice/sample_fifo.hpp"

namespace kestrel::voice {

inline constexpr std::uint32_t voice_rate = 48000;
inline constexpr std::uint16_t voice_channels = 2;

// A value behind its own lock; `with` runs a function on it while holding the lock.
template <class T>
class Guarded {
 public:
  template <class... Args>
  explicit Guarded(Args&&... args) : value_(std::forward<Args>(args)...) {}

  template <class F>
  decltype(auto) with(F&& f) {
    std::lock_guard lock(mutex_);
    return std::forward<F>(f)(value_);
  }

 private:
  std::mutex mutex_;
  T value_;
};

struct CaptureRing {
  static constexpr std::size_t limit = 192000;  // samples: two seconds

  SampleFifo samples{limit};

  // Appends one stereo frame; when the ring is (nearly) full its two oldest samples go first.
  void push_frame(std::int16_t left, std::int16_t right) {
    if (samples.size() > limit - 2) samples.drop_front(2);
    samples.push_back(left);
    samples.push_back(right);
  }
};

struct PlaybackRing {
  static constexpr std::size_t limit = 192000;  // samples: two seconds

  SampleFifo samples{limit};

  // Appends as much of a decoded frame as there is room for; the rest is dropped.
  std::size_t append(std::span<const std::int16_t> frame) { return samples.push_back(frame); }

  // Takes what `frames` device frames at `rate` Hz need off the front of the ring and returns
  // them in the device's layout (frames × channels samples). Nearest earlier sample, no
  // filtering; what the ring lacks plays as silence, and a mono device gets the mean of left and
  // right.
  std::vector<std::int16_t> pop_for_frames(std::size_t frames, std::uint32_t rate, std::uint16_t channels);
  // The same, written into `out` (at least frames × channels samples).
  void pop_for_frames_into(std::span<std::int16_t> out, std::size_t frames, std::uint32_t rate,
                           std::uint16_t channels);
};

using SharedCaptureRing = std::shared_ptr<Guarded<CaptureRing>>;
using SharedPlaybackRing = std::shared_ptr<Guarded<PlaybackRing>>;

inline SharedCaptureRing make_capture_ring() { return std::make_shared<Guarded<CaptureRing>>(); }
inline SharedPlaybackRing make_playback_ring() { return std::make_shared<Guarded<PlaybackRing>>(); }

// A float sample as a 16-bit one: clamped to [-1, 1], scaled by 32767 and truncated toward zero;
// NaN gives 0.
std::int16_t sample_from_float(float x);
// A 16-bit sample as a float: divided by 32767, so -32768 lands just below -1.
inline float sample_to_float(std::int16_t x) { return static_cast<float>(x) / 32767.0F; }

// The input device's data callbacks, for a device of `channels` channels at `rate` Hz: each
// buffer is converted to 48 kHz stereo on its own (no fraction carries into the next) and
// appended to the capture ring under one hold of its lock.
void capture_data_callback(Guarded<CaptureRing>& ring, std::uint16_t channels, std::uint32_t rate,
                           std::span<const std::int16_t> buffer);
void capture_data_callback(Guarded<CaptureRing>& ring, std::uint16_t channels, std::uint32_t rate,
                           std::span<const float> buffer);

// The output device's data callbacks: fill the whole buffer from the playback ring, silence
// where it runs short. The float form needs a scratch vector, which keeps its storage between
// calls so that a running stream stops allocating.
void playback_data_callback(Guarded<PlaybackRing>& ring, std::uint16_t channels, std::uint32_t rate,
                            std::span<std::int16_t> buffer);
void playback_data_callback(Guarded<PlaybackRing>& ring, std::uint16_t channels, std::uint32_t rate,
                            std::span<float> buffer, std::vector<std::int16_t>& scratch);

}  // namespace kestrel::voice
