/*
 * Converts audio between the devices' formats and the call's 48 kHz stereo 16-bit rings. Capture
 * callbacks resample each device buffer into the capture ring through capture_into. Playback
 * callbacks ask PlaybackRing::pop_for_frames_into for just enough 48 kHz frames to fill the device
 * buffer, laid out per device channel, then zero whatever whole frames do not cover. Each callback
 * does its ring work inside one Guarded::with call, so the lock is held for the whole buffer.
 */
#include "voice/rings.hpp"

#include <algorithm>
#include <cmath>

namespace kestrel::voice {
namespace {

// Sample `i` of a buffer, 0 when it lies past the end.
template <class T>
T sample_at(std::span<const T> buffer, std::uint64_t i) {
  return i < buffer.size() ? buffer[i] : T{};
}

// These overloads let capture_into take either device sample type: 16-bit samples pass through
// unchanged, and floats go through sample_from_float.
std::int16_t to_i16(std::int16_t x) { return x; }
std::int16_t to_i16(float x) { return sample_from_float(x); }

// Nearest earlier sample from the device's rate to 48 kHz; a mono device is duplicated to both
// channels and channels past the second are not read. 64-bit arithmetic throughout: a buffer
// of a few seconds at 192 kHz times 48000 overflows 32 bits.
template <class T>
void capture_into(CaptureRing& ring, std::uint16_t channels, std::uint32_t rate, std::span<const T> buffer) {
  const std::uint64_t c = std::max<std::uint64_t>(channels, 1);
  const std::uint64_t r = std::max<std::uint64_t>(rate, 1);
  const std::uint64_t device_frames = buffer.size() / c;
  const std::uint64_t out_frames = device_frames * voice_rate / r;  // 0 when F × 48000 < R
  for (std::uint64_t k = 0; k < out_frames; ++k) {
    // Example: a 44100 Hz stereo buffer of 882 samples is 441 device frames and gives 480 output
    // frames. k = 1 maps to 44100 / 48000 = frame 0 and k = 2 to frame 1 (p = 2), so some device
    // frames are read twice.
    const std::uint64_t p = k * rate / voice_rate * channels;
    const std::int16_t left = to_i16(sample_at(buffer, p));
    const std::int16_t right = channels >= 2 ? to_i16(sample_at(buffer, p + 1)) : left;
    ring.push_frame(left, right);
  }
}

}  // namespace

std::int16_t sample_from_float(float x) {
  if (std::isnan(x)) return 0;
  // Example: 0.5 gives 16383.5, truncated to 16383. -1 gives -32767, so -32768 is never produced.
  return static_cast<std::int16_t>(std::clamp(x, -1.0F, 1.0F) * 32767.0F);
}

void capture_data_callback(Guarded<CaptureRing>& ring, std::uint16_t channels, std::uint32_t rate,
                           std::span<const std::int16_t> buffer) {
  ring.with([&](CaptureRing& r) { capture_into(r, channels, rate, buffer); });
}

void capture_data_callback(Guarded<CaptureRing>& ring, std::uint16_t channels, std::uint32_t rate,
                           std::span<const float> buffer) {
  ring.with([&](CaptureRing& r) { capture_into(r, channels, rate, buffer); });
}

void PlaybackRing::pop_for_frames_into(std::span<std::int16_t> out, std::size_t frames, std::uint32_t rate,
                                       std::uint16_t channels) {
  const std::uint64_t r = std::max<std::uint64_t>(rate, 1);
  // These are the ring samples the device frames span, rounded down. For example, 441 frames at
  // 44100 Hz need 441 × 48000 / 44100 = 480 ring frames, which is 960 samples.
  const std::uint64_t needed = std::uint64_t{frames} * voice_rate / r * 2;
  const std::uint64_t taken = std::min<std::uint64_t>(needed, samples.size());
  // Past what the ring held the source is zero padding, up to `needed`.
  const auto source = [&](std::uint64_t i) -> std::int32_t { return i < taken ? samples[i] : 0; };
  for (std::uint64_t i = 0; i < frames; ++i) {
    const std::uint64_t s = i * voice_rate / r;
    const std::int32_t left = source(2 * s);
    const std::int32_t right = source(2 * s + 1);
    std::int16_t* frame = out.data() + i * channels;
    if (channels == 1) {
      // The sum is taken in 32 bits, so two full-scale samples (32767 + 32767) average to 32767
      // without overflowing.
      frame[0] = static_cast<std::int16_t>((left + right) / 2);
    } else if (channels >= 2) {
      frame[0] = static_cast<std::int16_t>(left);
      frame[1] = static_cast<std::int16_t>(right);
      std::fill(frame + 2, frame + channels, std::int16_t{0});
    }
  }
  // Only what the ring actually held is removed, so a short ring is left empty and the rest of the
  // output is the zero padding.
  samples.drop_front(taken);
}

std::vector<std::int16_t> PlaybackRing::pop_for_frames(std::size_t frames, std::uint32_t rate,
                                                       std::uint16_t channels) {
  std::vector<std::int16_t> out(frames * channels);
  pop_for_frames_into(out, frames, rate, channels);
  return out;
}

void playback_data_callback(Guarded<PlaybackRing>& ring, std::uint16_t channels, std::uint32_t rate,
                            std::span<std::int16_t> buffer) {
  const std::size_t frames = buffer.size() / std::max<std::size_t>(channels, 1);
  ring.with([&](PlaybackRing& r) { r.pop_for_frames_into(buffer, frames, rate, channels); });
  // Zeroes the samples after the last whole frame, which exist when the buffer's length is not a
  // multiple of the channel count.
  std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(frames * channels), buffer.end(), std::int16_t{0});
}

void playback_data_callback(Guarded<PlaybackRing>& ring, std::uint16_t channels, std::uint32_t rate,
                            std::span<float> buffer, std::vector<std::int16_t>& scratch) {
  // Resizing to a length the vector already reached keeps its storage, so once a stream's buffer
  // size settles this does not allocate.
  scratch.resize(buffer.size());
  playback_data_callback(ring, channels, rate, std::span<std::int16_t>(scratch));
  std::transform(scratch.begin(), scratch.end(), buffer.begin(), sample_to_float);
}

}  // namespace kestrel::voice
