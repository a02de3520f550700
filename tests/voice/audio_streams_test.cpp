/*
 * Tests choosing a device configuration and starting the audio streams against a scripted fake
 * host. Each start goes through Started, which lets a case arrange the host's output and input
 * devices and then calls start_audio_streams with fresh playback and capture rings. The host's
 * streams and releases lists show what was built, played and released, and in what order. The
 * cases cover failure texts, a missing microphone, the link between devices and rings, and how
 * errors that occur while running are reported.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/fake_host.hpp"
#include "voice/audio_streams.hpp"

namespace kestrel::voice {
namespace {

using audio::FakeDeviceScript;
using audio::FakeHost;
using audio::SampleFormat;
using audio::SupportedConfig;
using Samples = std::vector<std::int16_t>;

// Fixes the field after channels at 8000 and leaves both optional fields empty, so cases differ
// only in channels, maximum rate and format.
SupportedConfig config(std::uint16_t channels, std::uint32_t max_rate, SampleFormat format = SampleFormat::I16) {
  return {channels, 8000, max_rate, std::nullopt, std::nullopt, format};
}

TEST(ChooseConfig, TakesTheHighestRateOfAtMostTwoChannelsTheLastOnATie) {
  struct Case {
    const char* name;
    std::vector<SupportedConfig> offered;
    std::optional<SupportedConfig> chosen;
  };
  // In "the last of equals" two configurations tie at 48000 and the later stereo F32 one wins,
  // while 44100 loses on rate; any configuration with more than two channels is never a candidate.
  const Case cases[] = {
      {"nothing offered", {}, std::nullopt},
      {"only more than two channels", {config(4, 48000), config(6, 96000)}, std::nullopt},
      {"the highest maximum rate", {config(2, 44100), config(1, 96000), config(2, 48000)}, config(1, 96000)},
      {"wider devices are passed over", {config(2, 44100), config(8, 192000)}, config(2, 44100)},
      {"the last of equals",
       {config(1, 48000, SampleFormat::I16), config(2, 48000, SampleFormat::F32), config(2, 44100)},
       config(2, 48000, SampleFormat::F32)},
  };
  for (const Case& c : cases) {
    // Names the failing case in the test output, since every case runs in one test.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(choose_config(c.offered), c.chosen);
  }
}

FakeDeviceScript output_device(std::vector<SupportedConfig> configs) {
  FakeDeviceScript d;
  d.output_configs = std::move(configs);
  return d;
}
FakeDeviceScript input_device(std::vector<SupportedConfig> configs) {
  FakeDeviceScript d;
  d.input_configs = std::move(configs);
  return d;
}

// Members are built in order, so host and rings exist before the constructor runs; holder starts
// as an error and only ever holds the start's own result once arrange has scripted the host.
struct Started {
  FakeHost host;
  SharedPlaybackRing playback = make_playback_ring();
  SharedCaptureRing capture = make_capture_ring();
  Result<AudioHolder> holder = Error("not started");

  explicit Started(const std::function<void(FakeHost&)>& arrange) {
    arrange(host);
    holder = start_audio_streams(host, playback, capture);
  }
};

TEST(StartAudioStreams, FailuresAndTheirTexts) {
  struct Case {
    const char* name;
    std::function<void(FakeHost&)> arrange;
    std::string error;
    std::vector<std::string> releases;  // the streams released by the failed start
  };
  // Shared by the input cases, which capture it by reference; those failures happen after the
  // output is already playing.
  const auto good_output = [](FakeHost& h) { h.output = output_device({config(2, 48000)}); };
  const Case cases[] = {
      {"no output device", [](FakeHost& h) { h.input = input_device({config(2, 48000)}); },
       "no default output device", {}},
      {"output configurations cannot be listed",
       [](FakeHost& h) {
         // A script whose configuration listing fails: the host's error text becomes the outer
         // message unchanged.
         h.output = FakeDeviceScript{};
         h.output->output_configs = Error("device busy");
       },
       "device busy", {}},
      {"only wide output configurations", [](FakeHost& h) { h.output = output_device({config(6, 48000)}); },
       "no output config", {}},
      {"an output device that is not one", [](FakeHost& h) { h.output = input_device({config(2, 48000)}); },
       "no output config", {}},
      {"output format neither i16 nor f32",
       [](FakeHost& h) { h.output = output_device({config(2, 48000, SampleFormat::I24)}); },
       "unsupported output sample format i24", {}},
      {"output stream cannot be built",
       [](FakeHost& h) {
         h.output = output_device({config(2, 48000)});
         h.output->build_error = Error("cannot open");
       },
       "cannot open", {}},
      {"output stream cannot be started",
       [](FakeHost& h) {
         // The stream is built before it fails to play, so this is the first case that must
         // release one.
         h.output = output_device({config(2, 48000)});
         h.output->play_error = Error("cannot start");
       },
       "cannot start", {"output"}},
      {"input format neither i16 nor f32",
       [&](FakeHost& h) {
         good_output(h);
         h.input = input_device({config(1, 48000, SampleFormat::U8)});
       },
       "unsupported input sample format u8", {"output"}},
      {"input stream cannot be built",
       [&](FakeHost& h) {
         good_output(h);
         h.input = input_device({config(1, 48000)});
         h.input->build_error = Error("microphone busy");
       },
       "microphone busy", {"output"}},
      {"input stream cannot be started",
       [&](FakeHost& h) {
         // Both streams are built, so both are released, input before output.
         good_output(h);
         h.input = input_device({config(1, 48000)});
         h.input->play_error = Error("microphone gone");
       },
       "microphone gone", {"input", "output"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Started s(c.arrange);
    ASSERT_FALSE(s.holder);
    // outer() compares only the top message, not the causes below it.
    EXPECT_EQ(s.holder.error().outer(), c.error);
    EXPECT_EQ(s.host.releases, c.releases) << "nothing may go on playing";
    // Every stream the host built must be released, whatever stage failed.
    for (const auto& stream : s.host.streams) EXPECT_TRUE(stream->released);
  }
}

// Microphone problems do not fail the start: the holder has no input and only the output stream
// exists.
TEST(StartAudioStreams, NoUsableMicrophoneStartsTheOutputAlone) {
  struct Case {
    const char* name;
    std::function<void(FakeHost&)> arrange_input;
  };
  const Case cases[] = {
      {"no input device", [](FakeHost&) {}},
      {"not an input device", [](FakeHost& h) { h.input = output_device({config(2, 48000)}); }},
      {"input configurations cannot be listed",
       [](FakeHost& h) {
         h.input = FakeDeviceScript{};
         h.input->input_configs = Error("no access");
       }},
      {"only wide input configurations", [](FakeHost& h) { h.input = input_device({config(4, 48000)}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Started s([&](FakeHost& h) {
      h.output = output_device({config(2, 48000)});
      c.arrange_input(h);
    });
    // On failure chain() prints the whole error with its causes.
    ASSERT_TRUE(s.holder) << s.holder.error().chain();
    EXPECT_FALSE(s.holder->input);
    ASSERT_EQ(s.host.streams.size(), 1u);
    EXPECT_TRUE(s.host.streams[0]->playing);
  }
}

TEST(StartAudioStreams, ConnectsTheDevicesToTheRingsAndStopsInputFirst) {
  Started s([](FakeHost& h) {
    // The 96 kHz stereo I16 configuration wins on rate; on input both offer 44100, so the tie goes
    // to the later mono one.
    h.output = output_device({config(1, 48000, SampleFormat::F32), config(2, 96000, SampleFormat::I16)});
    h.input = input_device({config(2, 44100, SampleFormat::F32), config(1, 44100, SampleFormat::F32)});
  });
  ASSERT_TRUE(s.holder) << s.holder.error().chain();
  ASSERT_EQ(s.host.streams.size(), 2u);
  const auto& output = *s.host.streams[0];
  const auto& input = *s.host.streams[1];
  EXPECT_EQ(output.config, (audio::StreamConfig{2, 96000}));
  EXPECT_EQ(output.format, SampleFormat::I16);
  EXPECT_EQ(input.config, (audio::StreamConfig{1, 44100}));
  EXPECT_EQ(input.format, SampleFormat::F32);
  EXPECT_TRUE(output.playing);
  EXPECT_TRUE(input.playing);

  // The microphone's buffer lands in the capture ring as 48 kHz stereo.
  const std::vector<float> mic(441, 0.5F);
  // 441 mono frames at 44100 Hz are 10 ms, which is 480 frames at 48 kHz, or 960 samples in
  // stereo; 0.5 × 32767 = 16383.5 gives the expected 16383.
  input.capture(std::span<const float>(mic));
  s.capture->with([](CaptureRing& r) {
    EXPECT_EQ(r.samples.size(), 960u);
    EXPECT_EQ(r.samples[0], 16383);
  });
  // The output device at 96 kHz plays every ring frame twice.
  s.playback->with([](PlaybackRing& r) { r.append(Samples{1, 2, 3, 4}); });
  Samples out(8);
  output.play_into(std::span<std::int16_t>(out));
  EXPECT_EQ(out, (Samples{1, 2, 1, 2, 3, 4, 3, 4}));

  // Replacing the holder destroys the AudioHolder, which must release the input before the output.
  s.holder = Error("released");
  EXPECT_EQ(s.host.releases, (std::vector<std::string>{"input", "output"}));
}

TEST(StartAudioStreams, RunningErrorsGoToStandardErrorOneLineEach) {
  Started s([](FakeHost& h) {
    h.output = output_device({config(2, 48000)});
    h.input = input_device({config(2, 48000)});
  });
  ASSERT_TRUE(s.holder);
  ::testing::internal::CaptureStderr();
  // streams[0] is the output, since it is built first; each error comes out as one prefixed line
  // and does not stop the stream.
  s.host.streams[0]->error("underrun storm");
  s.host.streams[1]->error("device unplugged");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "audio output error: underrun storm\naudio input error: device unplugged\n");
  EXPECT_TRUE(s.host.streams[0]->playing) << "the stream goes on";
}

}  // namespace
}  // namespace kestrel::voice
