/*
 * Checks that PictureCache encodes a picture again only when its serial, target, protocol or tmux
 * state differs from what the previous frame drew, and that end_frame drops whatever the finished
 * frame did not draw. Each frame in the table draws through the cache and through encode_picture
 * directly; the two results must match, and the rise in cache.encodings() must equal the frame's
 * expected count. Two FakeHosts stand for a plain terminal and one inside tmux, and the inside
 * host must run its passthrough command exactly once over all frames.
 */
#include "platform/image/picture_cache.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/fake_host.hpp"
#include "image/sample_images.hpp"

namespace kestrel::image {
namespace {

using namespace samples;
using fakes::FakeHost;

// Equal only when both hold the same alternative with equal fields; two Kitty pictures without
// transmit data compare unequal, so a missing transmit always fails the check.
bool same(const Picture& a, const Picture& b) {
  if (a.index() != b.index()) return false;
  if (const auto* cells = std::get_if<HalfBlockPicture>(&a))
    return cells->area == std::get<HalfBlockPicture>(b).area && cells->cells == std::get<HalfBlockPicture>(b).cells;
  const auto& kitty = std::get<KittyPicture>(a);
  const auto& other = std::get<KittyPicture>(b);
  return kitty.area == other.area && kitty.id == other.id && kitty.transmit && other.transmit &&
         *kitty.transmit == *other.transmit;
}

// One picture drawn in a frame: its serial picks the pixels, and the defaults give a half-block
// draw outside tmux.
struct Draw {
  std::uint64_t serial;
  CellRect target;
  Protocol protocol = Protocol::HalfBlock;
  bool in_tmux = false;
};

// Frames run in order against one cache, so each expected count depends on the frames before it;
// "unchanged", for example, costs nothing only because "first" encoded both pictures.
TEST(PictureCache, AFrameEncodesOnlyWhatTheFrameBeforeDidNotDraw) {
  const Image a = solid(300, 100, {255, 0, 0});
  const Image b = blocks(2, 2, 40, {{0, 0, 255}, {0, 255, 0}, {9, 9, 9}, {200, 200, 200}});
  // Serial 2 gives the four-colour blocks and every other serial gives the red strip, so serial 3
  // has the same pixels as serial 1 but is still a new cache entry.
  const auto pixels = [&](std::uint64_t serial) -> const Image& { return serial == 2 ? b : a; };
  // row_1, row_4 and row_6 differ only in the top row; shorter keeps row_4's position with five
  // rows instead of eight.
  constexpr CellRect row_1{3, 1, 60, 8}, row_4{3, 4, 60, 8}, row_6{3, 6, 60, 8}, shorter{3, 4, 60, 5};
  const struct {
    const char* name;
    std::vector<Draw> frame;
    std::uint64_t encoded;  // by this frame
  } frames[] = {
      {"first", {{1, row_1}, {2, row_1, Protocol::Kitty}}, 2},
      {"unchanged", {{1, row_1}, {2, row_1, Protocol::Kitty}}, 0},
      {"one moved", {{1, row_4}, {2, row_1, Protocol::Kitty}}, 1},
      // Kitty data holds no position: a moved Kitty picture keeps its encoding.
      {"a Kitty picture moved", {{1, row_4}, {2, row_6, Protocol::Kitty}}, 0},
      {"and back", {{1, row_4}, {2, row_1, Protocol::Kitty}}, 0},
      {"one resized", {{1, shorter}, {2, row_1, Protocol::Kitty}}, 1},
      {"other mode", {{1, shorter, Protocol::Kitty}, {2, row_1, Protocol::Kitty}}, 1},
      {"inside tmux", {{1, shorter, Protocol::Kitty}, {2, row_1, Protocol::Kitty, true}}, 1},
      {"the same pixels under another serial", {{3, shorter, Protocol::Kitty}}, 1},
      {"nothing drawn", {}, 0},
      {"drawn again after a frame without it", {{3, shorter, Protocol::Kitty}}, 1},
  };
  PictureCache cache;
  // TERM alone marks the inside host as running under tmux.
  FakeHost outside, inside{{{"TERM", "tmux-256color"}}, {}};
  const ProcessHost outside_host = outside.host(), inside_host = inside.host();
  for (const auto& f : frames) {
    SCOPED_TRACE(f.name);
    // The count is read before the frame so that only this frame's encodings are compared.
    const std::uint64_t before = cache.encodings();
    for (const Draw& d : f.frame) {
      const Image& picture = pixels(d.serial);
      const ProcessHost& host = d.in_tmux ? inside_host : outside_host;
      // The cache is asked first, so fresh encodings made for comparison never count toward
      // cache.encodings().
      const Result<Picture>& kept = cache.picture(d.serial, picture, d.target, d.protocol, host);
      auto fresh = encode_picture(picture, d.target, d.protocol, d.in_tmux);
      ASSERT_TRUE(kept && fresh);
      EXPECT_TRUE(same(*kept, *fresh)) << "what is kept is what encoding gives";
    }
    EXPECT_EQ(cache.encodings() - before, f.encoded);
    // Ends the frame, after which only the pictures it drew stay cached; an empty frame therefore
    // empties the cache.
    cache.end_frame();
    EXPECT_EQ(cache.size(), f.frame.size()) << "only what the frame drew is kept";
  }
  // Drawing through tmux still asks for its passthrough, once.
  EXPECT_EQ(inside.runs.size(), 1u);
  // No draw outside tmux may start any process.
  EXPECT_TRUE(outside.runs.empty());
}

}  // namespace
}  // namespace kestrel::image
