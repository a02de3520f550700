/*
 * Starts a call's audio: for each default device it picks a configuration, wraps the shared ring
 * in a callback that matches the device's sample format, then builds and starts the stream. The
 * output is started first and the input second, and both end up in one AudioHolder. For output,
 * any failure is an error. For input, a missing device, a failed config listing or no usable
 * config gives no stream and no error. A callback, build or start failure for input is still an
 * error. Errors a running stream reports are written to standard error.
 */
#include "voice/audio_streams.hpp"

#include <cstdio>
#include <string>

#include <fmt/format.h>

#include "platform/audio/portaudio_host.hpp"

namespace kestrel::voice {
namespace {

using audio::SampleFormat;

// A running stream's error is one line on standard error; the stream goes on.
audio::ErrorCallback error_line(const char* which) {
  // The lambda keeps the pointer, not a copy of the text, so `which` must outlive the stream; both
  // callers pass string literals.
  return [which](const std::string& error) {
    std::fputs(fmt::format("audio {} error: {}\n", which, error).c_str(), stderr);
  };
}

// The stream runs at the chosen entry's maximum rate, with its channel count.
audio::StreamConfig stream_config(const audio::SupportedConfig& chosen) {
  return {chosen.channels, chosen.max_rate};
}

Result<audio::OutputCallback> playback_callback(const audio::SupportedConfig& chosen, SharedPlaybackRing ring) {
  const auto channels = chosen.channels;
  const auto rate = chosen.max_rate;
  // Each lambda holds its own copy of the shared ring pointer, so the ring stays alive as long as
  // the stream's callback does.
  switch (chosen.format) {
    case SampleFormat::I16:
      return audio::OutputCallback{[ring, channels, rate](std::span<std::int16_t> buffer) {
        playback_data_callback(*ring, channels, rate, buffer);
      }};
    case SampleFormat::F32:
      // The mutable lambda owns an int16 scratch vector, which it hands to playback_data_callback
      // on every call and keeps between calls.
      return audio::OutputCallback{[ring, channels, rate, scratch = std::vector<std::int16_t>()](
                                       std::span<float> buffer) mutable {
        playback_data_callback(*ring, channels, rate, buffer, scratch);
      }};
    // Formats other than I16 and F32 fail before any stream is built, and the error names the
    // format.
    default:
      return Error(fmt::format("unsupported output sample format {}", audio::format_name(chosen.format)));
  }
}

Result<audio::InputCallback> capture_callback(const audio::SupportedConfig& chosen, SharedCaptureRing ring) {
  const auto channels = chosen.channels;
  const auto rate = chosen.max_rate;
  switch (chosen.format) {
    case SampleFormat::I16:
      return audio::InputCallback{[ring, channels, rate](std::span<const std::int16_t> buffer) {
        capture_data_callback(*ring, channels, rate, buffer);
      }};
    case SampleFormat::F32:
      return audio::InputCallback{[ring, channels, rate](std::span<const float> buffer) {
        capture_data_callback(*ring, channels, rate, buffer);
      }};
    default:
      return Error(fmt::format("unsupported input sample format {}", audio::format_name(chosen.format)));
  }
}

// Starts a stream just built; one that does not start is released again.
Result<std::unique_ptr<audio::Stream>> played(Result<std::unique_ptr<audio::Stream>> stream) {
  if (!stream) return stream;
  // A stream that fails to play is returned only as its error; the unique_ptr inside `stream` is
  // destroyed on return, which releases the built stream.
  if (auto started = (*stream)->play(); !started) return std::move(started).error();
  return stream;
}

Result<std::unique_ptr<audio::Stream>> start_output(audio::Host& host, SharedPlaybackRing ring) {
  auto device = host.default_output();
  if (!device) return Error("no default output device");
  auto configs = device->output_configs();
  if (!configs) return std::move(configs).error();
  auto chosen = choose_config(*configs);
  // A device whose configs all have more than 2 channels lands here.
  if (!chosen) return Error("no output config");
  auto callback = playback_callback(*chosen, std::move(ring));
  if (!callback) return std::move(callback).error();
  return played(device->build_output(stream_config(*chosen), std::move(*callback), error_line("output")));
}

// No stream and no error when the machine has no usable microphone.
Result<std::unique_ptr<audio::Stream>> start_input(audio::Host& host, SharedCaptureRing ring) {
  // A null stream is returned as success, and AudioHolder::input stays null.
  std::unique_ptr<audio::Stream> none;
  auto device = host.default_input();
  if (!device) return none;
  auto configs = device->input_configs();
  if (!configs) return none;
  auto chosen = choose_config(*configs);
  if (!chosen) return none;
  auto callback = capture_callback(*chosen, std::move(ring));
  // Once a config is chosen, an unsupported sample format is a real error rather than "no
  // microphone".
  if (!callback) return std::move(callback).error();
  return played(device->build_input(stream_config(*chosen), std::move(*callback), error_line("input")));
}

}  // namespace

std::optional<audio::SupportedConfig> choose_config(std::span<const audio::SupportedConfig> configs) {
  std::optional<audio::SupportedConfig> best;
  for (const auto& config : configs) {
    if (config.channels > 2) continue;
    // Using `>=` makes the last entry win a tie: {2 ch 48000, 6 ch 96000, 1 ch 48000} skips the
    // 6-channel entry and picks the 1-channel 48000 one.
    if (!best || config.max_rate >= best->max_rate) best = config;
  }
  return best;
}

Result<AudioHolder> start_audio_streams(audio::Host& host, SharedPlaybackRing playback, SharedCaptureRing capture) {
  AudioHolder holder;
  auto output = start_output(host, std::move(playback));
  // When output fails, nothing has been started yet, so there is nothing to release.
  if (!output) return std::move(output).error();
  holder.output = std::move(*output);
  // On failure the holder goes out of scope here and stops the output stream with it.
  auto input = start_input(host, std::move(capture));
  if (!input) return std::move(input).error();
  holder.input = std::move(*input);
  return holder;
}

Result<AudioHolder> start_audio_streams(SharedPlaybackRing playback, SharedCaptureRing capture) {
  // A failure to open the host is returned before any device is touched.
  auto host = audio::open_portaudio_host();
  if (!host) return std::move(host).error();
  return start_audio_streams(**host, std::move(playback), std::move(capture));
}

}  // namespace kestrel::voice
