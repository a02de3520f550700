/*
 * Tests encode_picture's choices that depend on the environment, and the child process runner
 * behind them. A host whose TERM or TERM_PROGRAM marks tmux makes Kitty output travel wrapped in
 * tmux passthrough and runs the tmux setting command once, while half-block output stays the same.
 * Kitty ids and bytes depend only on the pixels and the size they are fitted to.
 * run_quietly_and_wait must wait for its child, keep the child's output off ours, strip a token
 * variable from its environment and kill it at the time limit. ScopedEnv and fresh_directory set
 * up real environment variables and scratch directories for these tests.
 */
#include "platform/image/picture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <thread>

#include "platform/image/picture_id.hpp"
#include "image/fake_host.hpp"
#include "image/sample_images.hpp"

namespace kestrel::image {
namespace {

using namespace samples;
using ::testing::HasSubstr;
using ::testing::Not;

// The alpha channel is left to Rgba's default.
constexpr Rgba red{255, 0, 0};

using fakes::FakeHost;

// The exact command line a tmux host must be asked to run.
const std::vector<std::string> tmux_command{"tmux", "set", "-p", "allow-passthrough", "on"};

TEST(Picture, TheTmuxTestStartsTheCommandOnceAndWrapsKitty) {
  // TERM counts as tmux when it is "tmux" or starts with "tmux", never when tmux comes later;
  // TERM_PROGRAM must be exactly "tmux", in lower case.
  const struct {
    const char* name;
    std::map<std::string, std::string> env;
    bool in_tmux;
  } cases[] = {
      {"tmux's own TERM", {{"TERM", "tmux-256color"}}, true},
      {"bare tmux TERM", {{"TERM", "tmux"}}, true},
      {"TERM_PROGRAM", {{"TERM", "xterm-kitty"}, {"TERM_PROGRAM", "tmux"}}, true},
      {"screen", {{"TERM", "screen-256color"}}, false},
      {"tmux later in TERM", {{"TERM", "xterm-tmux"}}, false},
      {"TERM_PROGRAM not exactly tmux", {{"TERM_PROGRAM", "tmux2"}}, false},
      {"TERM_PROGRAM upper case", {{"TERM_PROGRAM", "TMUX"}}, false},
      {"nothing set", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new fake for each case, so its runs record only this case's three encodings.
    FakeHost fake{c.env, {}};
    const ProcessHost host = fake.host();
    auto kitty = encode_picture(solid(25, 30, red), {0, 0, 60, 8}, Protocol::Kitty, host);
    auto half_block = encode_picture(solid(25, 30, red), {0, 0, 60, 8}, Protocol::HalfBlock, host);
    // An empty target still succeeds, and is expected not to add a second run of the command.
    auto empty = encode_picture(solid(25, 30, red), {0, 0, 0, 0}, Protocol::HalfBlock, host);
    ASSERT_TRUE(kitty && half_block && empty);
    EXPECT_EQ(inside_tmux(host), c.in_tmux);
    // Builds either no copies or one copy of the expected command, so three encodings inside tmux
    // must still run it only once.
    EXPECT_EQ(fake.runs, std::vector(c.in_tmux ? 1 : 0, tmux_command));
    const std::string& sequence = *std::get<KittyPicture>(*kitty).transmit;
    EXPECT_EQ(sequence.find("\x1bPtmux;") != std::string::npos, c.in_tmux);
    // Half-block output does not depend on tmux: six cells in every case.
    EXPECT_EQ(std::get<HalfBlockPicture>(*half_block).cells.size(), 6u);
  }
}

// The same pixels fitted to the same size come out byte for byte as before under the same id,
// wherever they are drawn, so the terminal's copy serves them; other pixels or another fitted
// size give another id.
TEST(Picture, AKittyPictureKeepsItsIdOnlyWhilePixelsAndFittedSizeStay) {
  FakeHost fake;
  const ProcessHost host = fake.host();
  const auto kitty = [&](const Image& image, CellRect target) {
    auto picture = encode_picture(image, target, Protocol::Kitty, host);
    EXPECT_TRUE(picture);
    return std::get<KittyPicture>(*picture);
  };
  const Image square = solid(25, 30, red);  // 3 × 2 cells
  const KittyPicture first = kitty(square, {0, 0, 60, 8});
  EXPECT_NE(first.id, 0u);
  EXPECT_THAT(*first.transmit, HasSubstr(",i=" + std::to_string(first.id) + ","));
  // Moving the target or shrinking it to exactly the 3 × 2 cells the picture fits changes neither
  // id nor bytes.
  for (const CellRect same_fit : {CellRect{0, 0, 60, 8}, CellRect{5, 3, 60, 8}, CellRect{0, 0, 3, 2}}) {
    const KittyPicture again = kitty(square, same_fit);
    EXPECT_EQ(again.id, first.id);
    EXPECT_EQ(*again.transmit, *first.transmit);
  }

  Image one_pixel_off = square;
  // Byte 100 is the red channel of pixel 25, so red 255 becomes 254 there.
  one_pixel_off.rgba[100] ^= 1;
  // Seeded with the first id, the set reaches four only if each of the three variants below gets
  // an id of its own.
  std::set<std::uint32_t> ids{first.id};
  for (const auto& [image, target] : {std::pair{one_pixel_off, CellRect{0, 0, 60, 8}},
                                      std::pair{square, CellRect{0, 0, 2, 8}},
                                      std::pair{solid(30, 25, red), CellRect{0, 0, 60, 8}}})
    ids.insert(kitty(image, target).id);
  EXPECT_EQ(ids.size(), 4u);
  EXPECT_FALSE(ids.contains(0u));
}

// Sets environment variables for one test and puts the old values back.
class ScopedEnv {
 public:
  // The old value is read before it is overwritten; an unset variable is saved as nullopt so that
  // it is removed afterwards rather than set to empty.
  void set(const char* name, const std::string& value) {
    const char* old = std::getenv(name);
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    ::setenv(name, value.c_str(), 1);
  }
  // Restores in reverse order: setting X twice saves (X, original) then (X, first value), and
  // undoing the second before the first leaves X at its original value.
  ~ScopedEnv() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) ::setenv(it->first.c_str(), it->second->c_str(), 1);
      else ::unsetenv(it->first.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The process id in the name keeps test programs running at once apart, and remove_all clears what
// a former run left behind.
std::filesystem::path fresh_directory(const char* name) {
  auto dir = std::filesystem::temp_directory_path() /
             (std::string("kestrel-image-") + name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// PATH names an empty directory, so the tmux command cannot be found; drawing must still succeed
// and still wrap for tmux, as TERM says.
TEST(Picture, AMissingTmuxStillDraws) {
  ScopedEnv env;
  env.set("TERM", "tmux-256color");
  env.set("PATH", fresh_directory("empty-path").string());
  auto picture = encode_picture(solid(25, 30, red), {0, 0, 60, 8}, Protocol::HalfBlock);
  ASSERT_TRUE(picture);
  EXPECT_EQ(std::get<HalfBlockPicture>(*picture).cells.size(), 6u);
  auto kitty = encode_picture(solid(25, 30, red), {0, 0, 60, 8}, Protocol::Kitty);
  ASSERT_TRUE(kitty);
  EXPECT_THAT(*std::get<KittyPicture>(*kitty).transmit, HasSubstr("\x1bPtmux;"));
}

// sh passes the path after the script as $0, so the child writes the marker only after its 0.2 s
// sleep.
TEST(Picture, TheChildIsWaitedForAndKeepsOffOurOutput) {
  const auto dir = fresh_directory("spawn");
  const auto marker = dir / "done";
  const auto captured = dir / "stdout";

  // Our standard output goes to a file while the child runs; the child's must go nowhere.
  std::fflush(stdout);
  // The saved descriptor lets standard output return to where it was once the child has ended.
  const int saved = ::dup(1);
  ASSERT_GE(saved, 0);
  // Anything written to descriptor 1 while the child runs lands in this file.
  FILE* sink = std::fopen(captured.c_str(), "w");
  ASSERT_NE(sink, nullptr);
  ::dup2(::fileno(sink), 1);
  run_quietly_and_wait({"sh", "-c", "echo leaked; echo leaked >&2; sleep 0.2; : > \"$0\"", marker.string()},
                       std::chrono::seconds(30));
  ::dup2(saved, 1);
  ::close(saved);
  std::fclose(sink);

  // The marker exists only if the call waited out the child's sleep.
  EXPECT_TRUE(std::filesystem::exists(marker)) << "returned before the child ended";
  // Nothing reached the captured file, so the child's own standard output went elsewhere.
  EXPECT_EQ(std::filesystem::file_size(captured), 0u);
  // A program that cannot start and an empty command line must both return without throwing or
  // crashing.
  run_quietly_and_wait({"/nonexistent/program"}, start_limit);  // fails to start: nothing to report
  run_quietly_and_wait({}, start_limit);
}

// The token variable must be missing by name and by value, while other variables such as
// KESTREL_CHILD_MARK still reach the child.
TEST(Picture, TheChildGetsTheEnvironmentWithoutTheToken) {
  const auto seen = fresh_directory("environment") / "env";
  ScopedEnv env;
  env.set("DISCORD_TOKEN", "secret-token");
  env.set("KESTREL_CHILD_MARK", "kept");
  run_quietly_and_wait({"sh", "-c", "env > \"$0\"", seen.string()}, std::chrono::seconds(30));
  std::ifstream in(seen);
  const std::string environment{std::istreambuf_iterator<char>(in), {}};
  EXPECT_THAT(environment, HasSubstr("KESTREL_CHILD_MARK=kept"));
  EXPECT_THAT(environment, Not(HasSubstr("DISCORD_TOKEN")));
  EXPECT_THAT(environment, Not(HasSubstr("secret-token")));
}

// A program that hangs is killed at the limit, before it gets to write its marker.
TEST(Picture, AHungChildIsKilledAtTheLimit) {
  const auto marker = fresh_directory("hung") / "done";
  // A 50 ms limit against a 30 s sleep: the marker could only appear if the child outlived the
  // limit.
  run_quietly_and_wait({"sh", "-c", "sleep 30; : > \"$0\"", marker.string()}, std::chrono::milliseconds(50));
  // Waits a little after returning so that a child still alive would have more time to show
  // itself.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(std::filesystem::exists(marker));
}

}  // namespace
}  // namespace kestrel::image
