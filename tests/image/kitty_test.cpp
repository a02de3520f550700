#include "platform/image/kitty.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sodium.h>

#include <string>
#include <vector>

#include "image/sample_images.hpp"

namespace kestrel::image {
namespace {

using namespace samples;
using ::testing::EndsWith;
using ::testing::StartsWith;

constexpr Rgba red{255, 0, 0};

struct Command {
  std::string keys;
  std::string payload;
  std::string text;  // the whole command as sent
};

// Splits the graphics commands out of a sequence, after checking the cursor moves around them.
std::vector<Command> commands_in(const std::string& sequence, const std::string& cursor_move) {
  const std::string prefix = "\x1b" "7" + cursor_move;
  EXPECT_THAT(sequence, StartsWith(prefix));
  EXPECT_THAT(sequence, EndsWith("\x1b" "8"));
  std::vector<Command> out;
  std::size_t at = prefix.size();
  while (sequence.compare(at, 3, "\x1b_G") == 0) {
    const std::size_t end = sequence.find("\x1b\\", at);
    if (end == std::string::npos) break;
    const std::string body = sequence.substr(at + 3, end - at - 3);
    const std::size_t semicolon = body.find(';');
    out.push_back({body.substr(0, semicolon),
                   semicolon == std::string::npos ? "" : body.substr(semicolon + 1),
                   sequence.substr(at, end + 2 - at)});
    at = end + 2;
  }
  EXPECT_EQ(at, sequence.size() - 2) << "only graphics commands between the cursor moves";
  return out;
}

std::vector<std::uint8_t> unbase64(const std::string& text) {
  std::vector<std::uint8_t> out(text.size());
  std::size_t length = 0;
  EXPECT_EQ(sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length,
                              nullptr, sodium_base64_VARIANT_ORIGINAL),
            0);
  out.resize(length);
  return out;
}

TEST(Kitty, APictureIsSentInChunksUnderItsId) {
  auto encoded = encode_kitty(solid(25, 30, red), {7, 2, 60, 8}, 42, false);
  ASSERT_TRUE(encoded) << encoded.error().chain();
  EXPECT_EQ(encoded->id, 42u);
  EXPECT_EQ(encoded->area, (CellRect{7, 2, 3, 2}));

  const auto commands = commands_in(encoded->sequence, "\x1b[3;8H");
  // 3 × 2 cells at 10 × 20 pixels: 30 × 40 × 4 bytes, 6400 base64 characters.
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0].keys, "a=T,f=32,s=30,v=40,i=42,c=3,r=2,C=1,q=2,m=1");
  EXPECT_EQ(commands[0].payload.size(), kitty_chunk_size);
  EXPECT_EQ(commands[1].keys, "m=0");

  const auto pixels = unbase64(commands[0].payload + commands[1].payload);
  ASSERT_EQ(pixels.size(), 30u * 40u * 4u);
  const Image canvas{30, 40, pixels};
  // The picture, grown to 30 × 36, sits at the top left; the rest of its cells is transparent.
  EXPECT_EQ(pixel_at(canvas, 0, 0).r, 255);
  EXPECT_EQ(pixel_at(canvas, 29, 35).a, 255);
  EXPECT_EQ(pixel_at(canvas, 29, 36).a, 0);
  EXPECT_EQ(pixel_at(canvas, 0, 39).a, 0);
}

TEST(Kitty, LargePicturesShrinkAndEveryChunkButTheLastSaysMore) {
  auto encoded = encode_kitty(solid(1000, 800, red), {0, 0, 60, 8}, 7, false);
  ASSERT_TRUE(encoded);
  EXPECT_EQ(encoded->area, (CellRect{0, 0, 20, 8}));
  const auto commands = commands_in(encoded->sequence, "\x1b[1;1H");
  ASSERT_GT(commands.size(), 2u);
  EXPECT_EQ(commands.front().keys, "a=T,f=32,s=200,v=160,i=7,c=20,r=8,C=1,q=2,m=1");
  std::string payload;
  for (std::size_t i = 0; i < commands.size(); ++i) {
    if (i > 0) {
      EXPECT_EQ(commands[i].keys, i + 1 < commands.size() ? "m=1" : "m=0");
    }
    EXPECT_LE(commands[i].payload.size(), kitty_chunk_size);
    EXPECT_FALSE(commands[i].payload.empty());
    payload += commands[i].payload;
  }
  EXPECT_EQ(unbase64(payload).size(), 200u * 160u * 4u);
}

TEST(Kitty, PassthroughWrapsEachCommandAndDoublesItsEscapes) {
  EXPECT_EQ(tmux_passthrough("\x1b_Ga=d\x1b\\"), "\x1bPtmux;\x1b\x1b_Ga=d\x1b\x1b\\\x1b\\");

  const Image picture = solid(300, 300, red);  // several chunks
  auto plain = encode_kitty(picture, {2, 1, 60, 8}, 9, false);
  auto wrapped = encode_kitty(picture, {2, 1, 60, 8}, 9, true);
  ASSERT_TRUE(plain && wrapped);
  // The cursor moves stay outside, for tmux itself; each command travels wrapped on its own.
  std::string expected = "\x1b" "7\x1b[2;3H";
  for (const Command& c : commands_in(plain->sequence, "\x1b[2;3H")) expected += tmux_passthrough(c.text);
  expected += "\x1b" "8";
  EXPECT_EQ(wrapped->sequence, expected);
}

TEST(Kitty, DeletingFreesThePictureQuietly) {
  EXPECT_EQ(kitty_delete(3000000000u, false), "\x1b_Ga=d,d=I,i=3000000000,q=2\x1b\\");
  EXPECT_EQ(kitty_delete(5, true), "\x1bPtmux;\x1b\x1b_Ga=d,d=I,i=5,q=2\x1b\x1b\\\x1b\\");
  EXPECT_EQ(kitty_delete_all(false), "\x1b_Ga=d,d=A,q=2\x1b\\");
}

TEST(Kitty, NothingIsSentForAnEmptyTarget) {
  auto encoded = encode_kitty(solid(25, 30, red), {4, 4, 60, 0}, 42, true);
  ASSERT_TRUE(encoded);
  EXPECT_TRUE(encoded->sequence.empty());
  EXPECT_EQ(encoded->id, 0u);
  EXPECT_EQ(encoded->area, (CellRect{4, 4, 0, 0}));
}

}  // namespace
}  // namespace kestrel::image
