/*
 * Builds test devices from the host's scripts and records each stream they build in the host,
 * where a test reaches the stream's callbacks and sees whether it plays and when it is released.
 * Each device copies its script when it is made, so later edits to the host's script reach only
 * devices made afterwards. A stream's state is shared by the host's list and the stream, so it
 * outlives the stream.
 */
#include "platform/audio/fake_host.hpp"

#include <utility>

namespace kestrel::audio {
namespace {

class FakeStream final : public Stream {
 public:
  FakeStream(FakeHost& host, std::shared_ptr<FakeStreamState> state, std::optional<Error> play_error)
      : host_(host), state_(std::move(state)), play_error_(std::move(play_error)) {}
  ~FakeStream() override {
    // Playing is cleared first, so a released stream never reads as playing; its direction is then
    // appended to the host's releases.
    state_->playing = false;
    state_->released = true;
    host_.releases.push_back(state_->input ? "input" : "output");
  }

  Status play() override {
    // A scripted play error leaves playing false on every call.
    if (play_error_) return *play_error_;
    state_->playing = true;
    return {};
  }

 private:
  // The host must outlive every device and stream made from it, as both hold it by reference.
  FakeHost& host_;
  std::shared_ptr<FakeStreamState> state_;
  std::optional<Error> play_error_;
};

class FakeDevice final : public Device {
 public:
  FakeDevice(FakeHost& host, FakeDeviceScript script) : host_(host), script_(std::move(script)) {}

  std::string name() const override { return script_.name; }
  Result<std::vector<SupportedConfig>> input_configs() override { return script_.input_configs; }
  Result<std::vector<SupportedConfig>> output_configs() override { return script_.output_configs; }

  Result<std::unique_ptr<Stream>> build_input(StreamConfig config, InputCallback data, ErrorCallback error) override {
    const SampleFormat format = format_of(data);
    return build(true, config, format, std::move(data), std::move(error));
  }
  Result<std::unique_ptr<Stream>> build_output(StreamConfig config, OutputCallback data,
                                               ErrorCallback error) override {
    const SampleFormat format = format_of(data);
    return build(false, config, format, std::move(data), std::move(error));
  }

 private:
  Result<std::unique_ptr<Stream>> build(bool input, StreamConfig config, SampleFormat format,
                                        std::variant<InputCallback, OutputCallback> data, ErrorCallback error) {
    // Fails before any state exists, so a failed build adds nothing to the host's streams.
    if (script_.build_error) return *script_.build_error;
    auto state = std::make_shared<FakeStreamState>();
    state->input = input;
    state->config = config;
    state->format = format;
    state->data = std::move(data);
    state->error = std::move(error);
    host_.streams.push_back(state);
    return std::unique_ptr<Stream>(new FakeStream(host_, std::move(state), script_.play_error));
  }

  FakeHost& host_;
  FakeDeviceScript script_;
};

}  // namespace

std::unique_ptr<Device> FakeHost::default_input() {
  if (!input) return nullptr;
  return std::make_unique<FakeDevice>(*this, *input);
}

std::unique_ptr<Device> FakeHost::default_output() {
  if (!output) return nullptr;
  return std::make_unique<FakeDevice>(*this, *output);
}

}  // namespace kestrel::audio
