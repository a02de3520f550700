#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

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

#include "voice/audio_streams.hpp"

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

bool machine_has_sound_card() {
  std::ifstream cards("/proc/asound/cards");
  std::string line;
  return std::getline(cards, line) && line.find("no soundcards") == std::string::npos && !line.empty();
}

TEST(PortAudio, CapturesTheKnownSamplesFromAFileDevice) {
  Home home("file");
  // Twenty seconds of one known stereo frame: the null devices below run unpaced.
  {
    std::vector<std::int16_t> samples(2 * 20 * 48000, known_left);
    for (std::size_t i = 1; i < samples.size(); i += 2) samples[i] = known_right;
    std::ofstream(home.dir / "capture.raw", std::ios::binary)
        .write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(2 * samples.size()));
  }
  home.write(".asoundrc", "pcm.!default {\n"
                          "  type asym\n"
                          "  playback.pcm { type null }\n"
                          "  capture.pcm {\n"
                          "    type plug\n"
                          "    slave {\n"
                          "      pcm { type file slave.pcm { type null } file \"/dev/null\" infile \"" +
                              (home.dir / "capture.raw").string() +
                              "\" format \"raw\" }\n"
                              "      format S16_LE\n"
                              "      rate 48000\n"
                              "      channels 2\n"
                              "    }\n"
                              "  }\n"
                              "}\n");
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
