#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>

#include <cmath>
#include <numbers>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "fake_service/fake_voice.hpp"
#include "voice/audio_streams.hpp"
#include "voice/call.hpp"

// The real audio system on a machine without sound hardware: ALSA is given a configuration of
// the test's own through a private HOME, with a null playback device and a capture device that
// reads a file of known samples. Each case runs in a child process, since ALSA reads its
// configuration once per process.

namespace kestrel::voice {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::int16_t known_left = 1000;
constexpr std::int16_t known_right = -2000;

struct Home {
  fs::path dir;
  explicit Home(const std::string& name) {
    dir = fs::temp_directory_path() / ("kestrel-audio-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~Home() { fs::remove_all(dir); }
  void write(const std::string& file, const std::string& text) const { std::ofstream(dir / file) << text; }
};

struct ChildRun {
  std::string result;  // what the body returned
  std::string errors;  // what the child wrote on standard error
};

// Runs `body` in a child process whose HOME is `home`.
ChildRun in_child(const Home& home, const std::function<std::string()>& body) {
  const fs::path errors = home.dir / "stderr.txt";
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return {"pipe failed", ""};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_fds[0]);
    ::setenv("HOME", home.dir.c_str(), 1);
    std::freopen(errors.c_str(), "w", stderr);
    const std::string out = body();
    std::fflush(stderr);
    [[maybe_unused]] auto written = ::write(pipe_fds[1], out.data(), out.size());
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status)) return {"child died", ""};
  std::ifstream written(errors);
  return {out, std::string(std::istreambuf_iterator<char>(written), {})};
}

// Twenty seconds of stereo samples, sample i being `sample(i)`: the null devices below run
// unpaced, so the capture device reads far faster than 48 kHz.
void write_capture(const fs::path& file, const std::function<std::int16_t(std::size_t)>& sample) {
  std::vector<std::int16_t> samples(2 * 20 * 48000);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = sample(i);
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(2 * samples.size()));
}

// Default devices of ALSA's own plug-ins: capture reads the raw 48 kHz stereo s16 samples of
// `capture`, playback writes them to `playback`; both over null devices.
std::string file_devices(const fs::path& capture, const fs::path& playback) {
  const auto device = [](const std::string& files) {
    return "    type plug\n"
           "    slave {\n"
           "      pcm { type file slave.pcm { type null } " + files + " format \"raw\" }\n"
           "      format S16_LE\n"
           "      rate 48000\n"
           "      channels 2\n"
           "    }\n";
  };
  return "pcm.!default {\n"
         "  type asym\n"
         "  playback.pcm {\n" + device("file \"" + playback.string() + "\"") + "  }\n"
         "  capture.pcm {\n" + device("file \"/dev/null\" infile \"" + capture.string() + "\"") + "  }\n"
         "}\n";
}

bool machine_has_sound_card() {
  std::ifstream cards("/proc/asound/cards");
  std::string line;
  return std::getline(cards, line) && line.find("no soundcards") == std::string::npos && !line.empty();
}

TEST(PortAudio, CapturesTheKnownSamplesFromAFileDevice) {
  Home home("file");
  // Twenty seconds of one known stereo frame: the null devices below run unpaced.
  write_capture(home.dir / "capture.raw", [](std::size_t i) { return i % 2 == 0 ? known_left : known_right; });
  home.write(".asoundrc", file_devices(home.dir / "capture.raw", "/dev/null"));
  const ChildRun run = in_child(home, [] {
    auto playback = make_playback_ring();
    auto capture = make_capture_ring();
    auto holder = start_audio_streams(playback, capture);
    if (!holder) return "error " + holder.error().chain();
    if (!holder->input) return std::string("no input");
    const auto limit = std::chrono::steady_clock::now() + 5s;
    std::vector<std::int16_t> samples;
    while (samples.size() < 9600 && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(1ms);
      samples = capture->with([](CaptureRing& r) { return r.samples.to_vector(); });
    }
    holder = Error("stopped");
    // The device's rate converter may start with a few frames of ramp.
    std::size_t first = 0;
    while (first + 1 < samples.size() && (samples[first] != known_left || samples[first + 1] != known_right))
      first += 2;
    std::size_t others = 0;
    for (std::size_t i = first; i + 1 < samples.size(); i += 2)
      others += samples[i] != known_left || samples[i + 1] != known_right;
    return "samples " + std::to_string(samples.size()) + " ramp " + std::to_string(first / 2) + " others " +
           std::to_string(others);
  });
  if (run.result == "error no default output device")
    GTEST_SKIP() << "this ALSA lacks the null, file or plug plug-in";
  unsigned samples = 0, ramp = 0, others = 0;
  ASSERT_EQ(std::sscanf(run.result.c_str(), "samples %u ramp %u others %u", &samples, &ramp, &others), 3)
      << run.result;
  EXPECT_GE(samples, 9600u);
  EXPECT_LE(ramp, 8u);
  EXPECT_EQ(others, 0u) << "every frame after the ramp is the file's";
  EXPECT_EQ(run.errors, "") << "nothing of the sound libraries reaches standard error";
}

// What the playback device wrote so far, read as it grows: the loudest sample and how many
// samples are louder than `loud`.
class PlayedFile {
 public:
  explicit PlayedFile(fs::path path) : path_(std::move(path)) {}
  ~PlayedFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  void read_more(int loud) {
    if (fd_ < 0 && (fd_ = ::open(path_.c_str(), O_RDONLY)) < 0) return;
    std::array<std::int16_t, 8192> chunk{};
    for (ssize_t n; (n = ::read(fd_, chunk.data(), sizeof chunk)) > 0;) {
      // The plug-in writes whole frames; a read may still end inside a sample.
      const std::size_t whole = static_cast<std::size_t>(n) / 2;
      if (n % 2 != 0) ::lseek(fd_, -1, SEEK_CUR);
      for (std::size_t i = 0; i < whole; ++i) {
        const int magnitude = std::abs(int{chunk[i]});
        peak = std::max(peak, magnitude);
        louder += magnitude > loud;
      }
    }
  }
  int peak = 0;
  std::size_t louder = 0;

 private:
  fs::path path_;
  int fd_ = -1;
};

std::string event_name(const VoiceEvent& event) {
  return std::visit(
      [](const auto& e) -> std::string {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, VoiceEvent::Connecting>) return "connecting";
        else if constexpr (std::is_same_v<E, VoiceEvent::Connected>) return "connected";
        else if constexpr (std::is_same_v<E, VoiceEvent::AudioStarted>) return "audio";
        else if constexpr (std::is_same_v<E, VoiceEvent::AudioFailed>) return "audio failed (" + e.error + ")";
        else if constexpr (std::is_same_v<E, VoiceEvent::Speaking>) return "speaking";
        else return "failed (" + e.error.chain() + ")";
      },
      event.kind);
}

// A whole call on the real audio system: the tone the capture device reads goes out as sealed
// packets, the fake voice server sends them back, and their sound reaches the playback device.
TEST(PortAudio, ACallPlaysTheEchoedPacketsOfItsCapturedTone) {
  constexpr double tone_amplitude = 8000;
  constexpr int loud = 1000;
  constexpr std::size_t one_frame = 2 * 960;  // 20 ms of stereo samples
  Home home("call");
  write_capture(home.dir / "tone.raw", [&](std::size_t i) {
    const double t = static_cast<double>(i / 2) / 48000;
    return static_cast<std::int16_t>(tone_amplitude * std::sin(2 * std::numbers::pi * 440 * t));
  });
  const fs::path played = home.dir / "played.raw";
  home.write(".asoundrc", file_devices(home.dir / "tone.raw", played));
  const ChildRun run = in_child(home, [&] {
    fake::FakeVoice fake;
    boost::asio::io_context io;
    auto work = boost::asio::make_work_guard(io);
    std::thread client([&io] { io.run(); });
    auto [events_tx, events] = async::make_queue<VoiceEvent>();
    auto tls = net::TlsContext::with_roots(fake.ca_pem());
    if (!tls) return "error " + tls.error().chain();
    CallSeams seams{Dial{fake.host(), std::move(*tls)}};
    auto handle = spawn_call(io.get_executor(), VoiceParams{"g1", "u1", "s1", "voice.example:443", "tok"},
                             std::move(events_tx), StartFlags{}, std::move(seams));

    // The unpaced playback device writes about a hundred times faster than real time: stop as
    // soon as the echo is there.
    std::string seen;
    PlayedFile file(played);
    const auto limit = std::chrono::steady_clock::now() + 10s;
    while (file.louder < one_frame && std::chrono::steady_clock::now() < limit) {
      while (auto event = events.try_recv()) seen += event_name(*event) + " ";
      file.read_more(loud);
      std::this_thread::sleep_for(1ms);
    }
    std::move(handle).shutdown();
    const auto closing = std::chrono::steady_clock::now() + 5s;
    while (!events.closed() && std::chrono::steady_clock::now() < closing) {
      while (auto event = events.try_recv()) seen += event_name(*event) + " ";
      std::this_thread::sleep_for(1ms);
    }
    work.reset();
    client.join();
    return seen + "| peak " + std::to_string(file.peak) + " louder " + std::to_string(file.louder);
  });
  if (run.result.starts_with("connecting connected audio failed (no default output device)"))
    GTEST_SKIP() << "this ALSA lacks the null, file or plug plug-in";
  const auto bar = run.result.find("| ");
  ASSERT_NE(bar, std::string::npos) << run.result;
  EXPECT_EQ(run.result.substr(0, bar), "connecting connected audio ");
  unsigned peak = 0, louder = 0;
  ASSERT_EQ(std::sscanf(run.result.c_str() + bar, "| peak %u louder %u", &peak, &louder), 2) << run.result;
  EXPECT_GE(louder, one_frame) << "at least one frame of the echo is heard";
  // Opus keeps a tone's level, though its first frames can overshoot by a quarter or more (one
  // run peaked at 1.26 times the tone); silence stays far below, full-scale noise far above.
  EXPECT_GT(peak, tone_amplitude * 0.8);
  EXPECT_LT(peak, tone_amplitude * 1.6);
  EXPECT_EQ(run.errors, "") << "nothing of the sound libraries reaches standard error";
}

// Standard error is taken from the rest of the process only while the library first starts:
// the lines another thread writes while calls start and end later are all kept.
TEST(PortAudio, LaterCallsLeaveOtherLinesOnStandardError) {
  Home home("lines");
  write_capture(home.dir / "capture.raw", [](std::size_t) { return std::int16_t{0}; });
  home.write(".asoundrc", file_devices(home.dir / "capture.raw", "/dev/null"));
  const ChildRun run = in_child(home, [] {
    if (auto first = start_audio_streams(make_playback_ring(), make_capture_ring()); !first)
      return "error " + first.error().chain();
    std::atomic<bool> done{false};
    std::atomic<int> written{0};
    std::thread writer([&] {
      for (int n = 0; !done.load(); ++n) {
        std::fprintf(stderr, "line %d\n", n);
        written.store(n + 1);
        std::this_thread::sleep_for(200us);
      }
    });
    std::string outcome = "started";
    for (int call = 0; call < 5 && outcome == "started"; ++call) {
      auto holder = start_audio_streams(make_playback_ring(), make_capture_ring());
      if (!holder) outcome = "error " + holder.error().chain();
    }
    done.store(true);
    writer.join();
    return outcome + " " + std::to_string(written.load());
  });
  if (run.result == "error no default output device")
    GTEST_SKIP() << "this ALSA lacks the null, file or plug plug-in";
  ASSERT_TRUE(run.result.starts_with("started ")) << run.result;
  const int written = std::stoi(run.result.substr(8));
  std::string expected;
  for (int n = 0; n < written; ++n) expected += "line " + std::to_string(n) + "\n";
  EXPECT_GT(written, 0);
  const auto lines = std::count(run.errors.begin(), run.errors.end(), '\n');
  EXPECT_TRUE(run.errors == expected) << "every line of ours, and nothing of the sound libraries: " << lines
                                      << " lines of " << written << ", beginning " << run.errors.substr(0, 120);
}

TEST(PortAudio, AMachineWithoutDevicesHasNoDefaultOutput) {
  if (machine_has_sound_card()) GTEST_SKIP() << "this machine has a sound card";
  Home home("none");
  home.write(".asoundrc", "");
  const ChildRun run = in_child(home, [] {
    auto holder = start_audio_streams(make_playback_ring(), make_capture_ring());
    return holder ? std::string("started") : holder.error().chain();
  });
  EXPECT_EQ(run.result, "no default output device");
  EXPECT_EQ(run.errors, "") << "nothing of the sound libraries reaches standard error";
}

}  // namespace
}  // namespace kestrel::voice
