#pragma once

// The audio device layer: the default input and output devices, the stream configurations they
// support, and input and output streams of 16-bit integer or 32-bit float samples. Every data
// and error callback of a stream runs on that stream's own thread, owned by the layer.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/error/result.hpp"

namespace kestrel::audio {

// The sample formats a device may name. Streams are opened with I16 or F32 only.
enum class SampleFormat { I8, U8, I16, I24, I32, F32 };

// The format's short name, as error texts show it ("i16", "f32", ...).
std::string_view format_name(SampleFormat format);

// One entry of a device's list of supported stream configurations.
struct SupportedConfig {
  std::uint16_t channels = 0;
  std::uint32_t min_rate = 0;  // Hz
  std::uint32_t max_rate = 0;  // Hz
  // The buffer sizes in frames the device accepts, when it says.
  std::optional<std::uint32_t> min_buffer_frames;
  std::optional<std::uint32_t> max_buffer_frames;
  SampleFormat format = SampleFormat::I16;
  friend bool operator==(const SupportedConfig&, const SupportedConfig&) = default;
};

// How a stream is opened: always with the device's default buffer size.
struct StreamConfig {
  std::uint16_t channels = 0;
  std::uint32_t rate = 0;  // Hz
  friend bool operator==(const StreamConfig&, const StreamConfig&) = default;
};

// A data callback gets one buffer of interleaved samples; its form sets the stream's format.
using InputCallback = std::variant<std::function<void(std::span<const std::int16_t>)>,
                                   std::function<void(std::span<const float>)>>;
// An output callback fills the whole buffer it is given.
using OutputCallback =
    std::variant<std::function<void(std::span<std::int16_t>)>, std::function<void(std::span<float>)>>;
// The format a callback's form sets: 16-bit integers or floats.
SampleFormat format_of(const InputCallback& callback);
SampleFormat format_of(const OutputCallback& callback);
// Told of a running stream's failure; the stream stays open.
using ErrorCallback = std::function<void(const std::string& error)>;

// An open stream. Releasing it stops it and ends its callbacks: once the destructor has
// returned, no callback of the stream runs any more.
class Stream {
 public:
  virtual ~Stream() = default;
  virtual Status play() = 0;
};

class Device {
 public:
  virtual ~Device() = default;

  virtual std::string name() const = 0;
  // The configurations the device supports for capture (empty for a device without inputs) and
  // for playback (empty for a device without outputs), in the device's order.
  virtual Result<std::vector<SupportedConfig>> input_configs() = 0;
  virtual Result<std::vector<SupportedConfig>> output_configs() = 0;

  virtual Result<std::unique_ptr<Stream>> build_input(StreamConfig config, InputCallback data,
                                                      ErrorCallback error) = 0;
  virtual Result<std::unique_ptr<Stream>> build_output(StreamConfig config, OutputCallback data,
                                                       ErrorCallback error) = 0;
};

// The machine's audio system. Devices and streams keep what they need of it alive.
class Host {
 public:
  virtual ~Host() = default;

  // Null when the machine has no such device.
  virtual std::unique_ptr<Device> default_input() = 0;
  virtual std::unique_ptr<Device> default_output() = 0;
};

}  // namespace kestrel::audio
