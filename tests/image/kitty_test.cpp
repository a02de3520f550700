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

constexpr Rgba red{255, 0, 0};

struct Command {
  std::string keys;
  std::string payload;
  std::string text;  // the whole command as sent
};

// Splits a run of graphics commands into their keys and payloads.
std::vector<Command> commands_in(const std::string& sequence) {
  std::vector<Command> out;
  std::size_t at = 0;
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
  EXPECT_EQ(at, sequence.size()) << "only graphics commands";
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

  ASSERT_TRUE(encoded->transmit);
  const auto commands = commands_in(*encoded->transmit);
  // 3 × 2 cells at 10 × 20 pixels: 30 × 40 × 4 bytes, 6400 base64 characters, stored only.
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0].keys, "a=t,f=32,s=30,v=40,i=42,q=2,m=1");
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
  const auto commands = commands_in(*encoded->transmit);
  ASSERT_GT(commands.size(), 2u);
  EXPECT_EQ(commands.front().keys, "a=t,f=32,s=200,v=160,i=7,q=2,m=1");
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
  // Each command travels wrapped on its own.
  std::string expected;
  for (const Command& c : commands_in(*plain->transmit)) expected += tmux_passthrough(c.text);
  EXPECT_EQ(*wrapped->transmit, expected);
}

// A placement has an id of its own per corner cell, so that one of two placements of the same
// picture can go while the other stays; hiding keeps the data (lower-case d=i), freeing does not.
TEST(Kitty, PlacementsAreShownAndHiddenByTheirCornerAndTheDataFreedApart) {
  const CellRect area{7, 2, 3, 2};  // placement 2 × 65536 + 7 + 1
  const struct {
    const char* name;
    std::string sequence, expected;
  } cases[] = {
      {"place", kitty_place(42, area, false), "\x1b" "7\x1b[3;8H\x1b_Ga=p,i=42,p=131080,c=3,r=2,C=1,q=2\x1b\\\x1b" "8"},
      // Inside tmux the corner is erased first in the default colours, which makes tmux bring the
      // terminal's cursor there before the passthrough goes out.
      {"place inside tmux", kitty_place(42, area, true),
       "\x1b" "7\x1b[3;8H\x1b[0m\x1b[X" + tmux_passthrough("\x1b_Ga=p,i=42,p=131080,c=3,r=2,C=1,q=2\x1b\\") + "\x1b" "8"},
      {"place at the origin", kitty_place(1, {0, 0, 1, 1}, false),
       "\x1b" "7\x1b[1;1H\x1b_Ga=p,i=1,p=1,c=1,r=1,C=1,q=2\x1b\\\x1b" "8"},
      {"hide", kitty_hide(42, area, false), "\x1b_Ga=d,d=i,i=42,p=131080,q=2\x1b\\"},
      {"hide inside tmux", kitty_hide(42, area, true), tmux_passthrough("\x1b_Ga=d,d=i,i=42,p=131080,q=2\x1b\\")},
      {"free", kitty_free(3000000000u, false), "\x1b_Ga=d,d=I,i=3000000000,q=2\x1b\\"},
      {"free inside tmux", kitty_free(5, true), "\x1bPtmux;\x1b\x1b_Ga=d,d=I,i=5,q=2\x1b\x1b\\\x1b\\"},
      {"delete all", kitty_delete_all(false), "\x1b_Ga=d,d=A,q=2\x1b\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.sequence, c.expected);
  }
}

TEST(Kitty, NothingIsSentForAnEmptyTarget) {
  auto encoded = encode_kitty(solid(25, 30, red), {4, 4, 60, 0}, 42, true);
  ASSERT_TRUE(encoded);
  EXPECT_FALSE(encoded->transmit);
  EXPECT_EQ(encoded->id, 0u);
  EXPECT_EQ(encoded->area, (CellRect{4, 4, 0, 0}));
}

}  // namespace
}  // namespace kestrel::image
