#pragma once

// The call's audio devices: the default output device, which a call needs for audio, plays the
// playback ring; the default input device, when there is a usable one, fills the capture ring.

#include <memory>
#include <optional>
#include <span>

#include "platform/audio/audio_device.hpp"
#include "platform/error/result.hpp"
#include "voice/rings.hpp"

namespace kestrel::voice {

// Keeps a call's streams running; releasing it stops the input stream, then the output stream.
struct AudioHolder {
  std::unique_ptr<audio::Stream> output;
  std::unique_ptr<audio::Stream> input;  // null when the call has no capture

  AudioHolder() = default;
  AudioHolder(AudioHolder&&) noexcept = default;
  AudioHolder& operator=(AudioHolder&& other) noexcept {
    input = std::move(other.input);
    output = std::move(other.output);
    return *this;
  }
  ~AudioHolder() { input.reset(); }  // then `output`, as members go
};

// The configuration a stream is opened with: among those with at most 2 channels, the one with
// the highest maximum rate, the last listed on a tie; opened at that maximum rate. None when no
// entry has at most 2 channels.
std::optional<audio::SupportedConfig> choose_config(std::span<const audio::SupportedConfig> configs);

// Starts the output stream and, when the machine has a usable microphone, the input stream.
// A failure of the input stream once the device was chosen fails the whole start and releases
// the output stream again.
Result<AudioHolder> start_audio_streams(audio::Host& host, SharedPlaybackRing playback, SharedCaptureRing capture);

// The same on the machine's own audio system.
Result<AudioHolder> start_audio_streams(SharedPlaybackRing playback, SharedCaptureRing capture);

}  // namespace kestrel::voice
