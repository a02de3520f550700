#include "platform/audio/portaudio_host.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

#include "platform/audio/portaudio_calls.hpp"

namespace kestrel::audio {
namespace {

// PortAudio's set-up calls are not safe to make from two threads at once.
std::mutex& library_mutex() {
  static std::mutex mutex;
  return mutex;
}

// Points standard error at /dev/null while it lives: PortAudio's set-up probes its host layers
// (ALSA, JACK and the plug-ins below them), which print about absent hardware there, and the
// terminal would show it over the screen. Every thread's lines are lost meanwhile, so it is
// used once only, around that set-up.
class QuietStandardError {
 public:
  QuietStandardError() {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
    if (null >= 0) ::close(null);
  }
  ~QuietStandardError() {
    std::fflush(stderr);
    if (saved_ < 0) return;
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_ = -1;
};

// ALSA reports its errors through a handler that prints; this one keeps them to itself, for the
// errors that come while a stream runs too.
void silent_alsa_handler(const char*, int, const char*, int, const char*, ...) {}

Error pa_error(const PortAudioCalls& pa, PaError code) {
  if (code == paUnanticipatedHostError) {
    const PaHostErrorInfo* info = pa.last_host_error();
    if (info && info->errorText && *info->errorText) return Error(info->errorText);
  }
  return Error(pa.error_text(code));
}

// PortAudio, initialised once for the process when the first host opens and never ended: an
// initialisation prints (see QuietStandardError), and it comes before any stream of ours, whose
// errors are the only other lines written while the screen is up. Later calls print nothing:
// ALSA's errors go to a silent handler and PortAudio keeps JACK's to itself. The devices are
// therefore those found by that first initialisation.
class Library {
 public:
  static Result<std::shared_ptr<Library>> open() {
    static const Result<std::shared_ptr<Library>> once = initialise();
    return once;
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  const PortAudioCalls& calls() const { return pa_; }

 private:
  explicit Library(const PortAudioCalls& pa) : pa_(pa) {}

  static Result<std::shared_ptr<Library>> initialise() {
    auto calls = portaudio_calls();
    if (!calls) return std::move(calls).error();
    const PortAudioCalls& pa = **calls;
    std::lock_guard lock(library_mutex());
    if (pa.set_alsa_error_handler) pa.set_alsa_error_handler(silent_alsa_handler);
    const QuietStandardError quiet;
    if (PaError code = pa.initialize(); code != paNoError) return pa_error(pa, code);
    return std::shared_ptr<Library>(new Library(pa));
  }

  const PortAudioCalls& pa_;
};

enum class Direction { Input, Output };

constexpr std::array<std::uint32_t, 11> standard_rates{8000,  16000, 22050, 24000,  32000, 44100,
                                                       48000, 88200, 96000, 176400, 192000};

PaSampleFormat pa_format(SampleFormat format) { return format == SampleFormat::F32 ? paFloat32 : paInt16; }

PaStreamParameters parameters(PaDeviceIndex device, const PaDeviceInfo& info, Direction direction,
                              std::uint16_t channels, SampleFormat format) {
  PaStreamParameters p{};
  p.device = device;
  p.channelCount = channels;
  p.sampleFormat = pa_format(format);
  p.suggestedLatency =
      direction == Direction::Input ? info.defaultLowInputLatency : info.defaultLowOutputLatency;
  return p;
}

// What a running stream's callback works on; owned by the stream, at a fixed address.
struct CallbackState {
  std::uint16_t channels = 0;
  std::variant<InputCallback, OutputCallback> data;
  ErrorCallback error;
  std::atomic<bool> stopping{false};
};

// Hands one buffer to a data callback as a span of the callback's own sample type.
template <class T>
void deliver(const std::function<void(std::span<T>)>& f, const void* buffer, std::size_t samples) {
  f(std::span<T>(static_cast<T*>(const_cast<void*>(buffer)), samples));
}

int stream_callback(const void* input, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                    PaStreamCallbackFlags, void* user) {
  auto& state = *static_cast<CallbackState*>(user);
  const std::size_t samples = frames * state.channels;
  if (auto* in = std::get_if<InputCallback>(&state.data)) {
    if (input) std::visit([&](const auto& f) { deliver(f, input, samples); }, *in);
  } else if (output) {
    std::visit([&](const auto& f) { deliver(f, output, samples); }, std::get<OutputCallback>(state.data));
  }
  return paContinue;
}

// Called when a stream ends; one that ends before it was asked to has failed.
void stream_finished(void* user) {
  auto& state = *static_cast<CallbackState*>(user);
  if (!state.stopping.load() && state.error) state.error("the stream stopped");
}

class PaStreamHandle final : public Stream {
 public:
  PaStreamHandle(std::shared_ptr<Library> library, std::unique_ptr<CallbackState> state, PaStream* stream)
      : library_(std::move(library)), state_(std::move(state)), stream_(stream) {}
  ~PaStreamHandle() override {
    state_->stopping.store(true);
    std::lock_guard lock(library_mutex());
    library_->calls().stop_stream(stream_);
    library_->calls().close_stream(stream_);
  }
  PaStreamHandle(const PaStreamHandle&) = delete;
  PaStreamHandle& operator=(const PaStreamHandle&) = delete;

  Status play() override {
    std::lock_guard lock(library_mutex());
    if (PaError code = library_->calls().start_stream(stream_); code != paNoError)
      return pa_error(library_->calls(), code);
    return {};
  }

 private:
  std::shared_ptr<Library> library_;
  std::unique_ptr<CallbackState> state_;
  PaStream* stream_;
};

class PaDevice final : public Device {
 public:
  PaDevice(std::shared_ptr<Library> library, PaDeviceIndex index, const PaDeviceInfo& info)
      : library_(std::move(library)), index_(index), info_(info) {}

  std::string name() const override { return info_.name ? info_.name : ""; }

  Result<std::vector<SupportedConfig>> input_configs() override { return configs(Direction::Input); }
  Result<std::vector<SupportedConfig>> output_configs() override { return configs(Direction::Output); }

  Result<std::unique_ptr<Stream>> build_input(StreamConfig config, InputCallback data, ErrorCallback error) override {
    const SampleFormat format = format_of(data);
    return build(Direction::Input, config, format, std::move(data), std::move(error));
  }
  Result<std::unique_ptr<Stream>> build_output(StreamConfig config, OutputCallback data,
                                               ErrorCallback error) override {
    const SampleFormat format = format_of(data);
    return build(Direction::Output, config, format, std::move(data), std::move(error));
  }

 private:
  int max_channels(Direction direction) const {
    return direction == Direction::Input ? info_.maxInputChannels : info_.maxOutputChannels;
  }

  bool supports(Direction direction, std::uint16_t channels, SampleFormat format, std::uint32_t rate) const {
    const PaStreamParameters p = parameters(index_, info_, direction, channels, format);
    const PaStreamParameters* in = direction == Direction::Input ? &p : nullptr;
    const PaStreamParameters* out = direction == Direction::Output ? &p : nullptr;
    return library_->calls().is_format_supported(in, out, rate) == paFormatIsSupported;
  }

  // The highest and the lowest standard rate the device takes: the rule that picks a
  // configuration needs only the highest, so two short scans serve instead of one per rate.
  Result<std::vector<SupportedConfig>> configs(Direction direction) const {
    std::vector<SupportedConfig> out;
    const int most = max_channels(direction);
    if (most <= 0) return out;
    std::vector<std::uint16_t> counts{1};
    if (most >= 2) counts.push_back(2);
    if (most > 2) counts.push_back(static_cast<std::uint16_t>(most));
    std::lock_guard lock(library_mutex());
    for (std::uint16_t channels : counts) {
      for (SampleFormat format : {SampleFormat::F32, SampleFormat::I16}) {
        SupportedConfig config{channels, 0, 0, std::nullopt, std::nullopt, format};
        for (auto rate = standard_rates.rbegin(); rate != standard_rates.rend(); ++rate) {
          if (supports(direction, channels, format, *rate)) {
            config.max_rate = *rate;
            break;
          }
        }
        if (config.max_rate == 0) continue;
        for (std::uint32_t rate : standard_rates) {
          if (rate == config.max_rate || supports(direction, channels, format, rate)) {
            config.min_rate = rate;
            break;
          }
        }
        out.push_back(config);
      }
    }
    return out;
  }

  template <class Callback>
  Result<std::unique_ptr<Stream>> build(Direction direction, StreamConfig config, SampleFormat format,
                                        Callback data, ErrorCallback error) const {
    auto state = std::make_unique<CallbackState>();
    state->channels = config.channels;
    state->data = std::move(data);
    state->error = std::move(error);
    const PaStreamParameters p = parameters(index_, info_, direction, config.channels, format);
    const PaStreamParameters* in = direction == Direction::Input ? &p : nullptr;
    const PaStreamParameters* out = direction == Direction::Output ? &p : nullptr;
    std::lock_guard lock(library_mutex());
    const PortAudioCalls& pa = library_->calls();
    PaStream* stream = nullptr;
    if (PaError code = pa.open_stream(&stream, in, out, config.rate, paFramesPerBufferUnspecified, paClipOff,
                                      stream_callback, state.get());
        code != paNoError) {
      return pa_error(pa, code);
    }
    pa.set_stream_finished_callback(stream, stream_finished);
    return std::unique_ptr<Stream>(new PaStreamHandle(library_, std::move(state), stream));
  }

  std::shared_ptr<Library> library_;
  PaDeviceIndex index_;
  PaDeviceInfo info_;
};

class PaHost final : public Host {
 public:
  explicit PaHost(std::shared_ptr<Library> library) : library_(std::move(library)) {}

  std::unique_ptr<Device> default_input() override { return device(library_->calls().default_input_device); }
  std::unique_ptr<Device> default_output() override { return device(library_->calls().default_output_device); }

 private:
  std::unique_ptr<Device> device(PaDeviceIndex (*default_device)()) {
    std::lock_guard lock(library_mutex());
    const PaDeviceIndex index = default_device();
    if (index == paNoDevice) return nullptr;
    const PaDeviceInfo* info = library_->calls().device_info(index);
    if (!info) return nullptr;
    return std::make_unique<PaDevice>(library_, index, *info);
  }

  std::shared_ptr<Library> library_;
};

}  // namespace

Result<std::unique_ptr<Host>> open_portaudio_host() {
  auto library = Library::open();
  if (!library) return std::move(library).error();
  return std::unique_ptr<Host>(new PaHost(std::move(*library)));
}

}  // namespace kestrel::audio
