#pragma once

// An audio system for tests: devices with scripted configurations and failures, and streams
// whose callbacks the test calls itself with buffers of its own making.

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/audio/audio_device.hpp"

namespace kestrel::audio {

struct FakeDeviceScript {
  std::string name = "fake device";
  Result<std::vector<SupportedConfig>> input_configs = std::vector<SupportedConfig>{};
  Result<std::vector<SupportedConfig>> output_configs = std::vector<SupportedConfig>{};
  std::optional<Error> build_error;  // every build fails with it
  std::optional<Error> play_error;   // every play fails with it
};

// One stream built through the fake, as the test sees it.
struct FakeStreamState {
  bool input = false;
  StreamConfig config;
  SampleFormat format = SampleFormat::I16;
  std::variant<InputCallback, OutputCallback> data;
  ErrorCallback error;
  bool playing = false;
  bool released = false;

  // Calls the input callback with `buffer`; its type must be the stream's.
  template <class T>
  void capture(std::span<const T> buffer) const {
    std::get<std::function<void(std::span<const T>)>>(std::get<InputCallback>(data))(buffer);
  }
  // Calls the output callback to fill `buffer`; its type must be the stream's.
  template <class T>
  void play_into(std::span<T> buffer) const {
    std::get<std::function<void(std::span<T>)>>(std::get<OutputCallback>(data))(buffer);
  }
};

class FakeHost final : public Host {
 public:
  std::optional<FakeDeviceScript> input;   // the default input device, if any
  std::optional<FakeDeviceScript> output;  // the default output device, if any

  // Every stream built, in order; entries stay after their stream is released.
  std::vector<std::shared_ptr<FakeStreamState>> streams;
  // "input" or "output" for each stream released, in order.
  std::vector<std::string> releases;

  std::unique_ptr<Device> default_input() override;
  std::unique_ptr<Device> default_output() override;
};

}  // namespace kestrel::audio
