#include "platform/image/decode.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <string_view>

#include "image/sample_images.hpp"
#include "platform/image/resize.hpp"
#include "support/data_file.hpp"

namespace kestrel::image {
namespace {

using namespace samples;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using namespace std::string_view_literals;

constexpr Rgba red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, white{255, 255, 255};

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Four colours, so every lossless format (GIF included) must give it back exactly.
Image four_colours() { return blocks(3, 2, 1, {red, green, blue, white, blue, red}); }

TEST(Decode, LosslessFormatsGiveThePicturesBack) {
  const Image original = four_colours();
  const struct {
    const char* name;
    Bytes file;
  } cases[] = {
      {"PNG", png_file(original)},
      {"BMP", bmp_file(original)},
      {"WebP", webp_file(original)},
      {"GIF", gif_file({original})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto decoded = decode(c.file);
    ASSERT_TRUE(decoded) << decoded.error().chain();
    EXPECT_EQ(*decoded, original);
  }
}

TEST(Decode, PngKeepsTransparency) {
  const Image original = blocks(2, 1, 1, {red, Rgba{0, 0, 255, 0}});
  auto decoded = decode(png_file(original));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(pixel_at(*decoded, 1, 0).a, 0);
  EXPECT_EQ(pixel_at(*decoded, 0, 0).a, 255);
}

TEST(Decode, JpegDecodesCloseToItsColours) {
  auto decoded = decode(jpeg_file(blocks(2, 1, 16, {red, blue})));
  ASSERT_TRUE(decoded) << decoded.error().chain();
  ASSERT_EQ(decoded->width, 32u);
  ASSERT_EQ(decoded->height, 16u);
  const Rgba left = pixel_at(*decoded, 4, 8), right = pixel_at(*decoded, 28, 8);
  EXPECT_GT(left.r, 200);
  EXPECT_LT(left.b, 60);
  EXPECT_GT(right.b, 200);
  EXPECT_LT(right.r, 60);
  EXPECT_EQ(left.a, 255);
}

TEST(Decode, AnimationsGiveTheirFirstFrame) {
  const std::vector<Image> frames{solid(4, 3, green), solid(4, 3, red)};
  for (const auto& [name, file] : {std::pair{"GIF", gif_file(frames)}, std::pair{"WebP", animated_webp_file(frames)}}) {
    SCOPED_TRACE(name);
    auto decoded = decode(file);
    ASSERT_TRUE(decoded) << decoded.error().chain();
    EXPECT_EQ(*decoded, frames.front());
  }
}

TEST(Decode, TheBytesChooseTheFormat) {
  // A PNG file with a WebP-like start or a "BM" start is judged by its real signature only.
  Bytes not_png = png_file(four_colours());
  not_png[1] = 'Q';
  const struct {
    const char* name;
    Bytes bytes;
    std::string outer;
  } cases[] = {
      {"html", bytes_of("<!DOCTYPE html><html><body>Not found</body></html>"), "unsupported image format"},
      {"empty", {}, "unsupported image format"},
      {"damaged signature", not_png, "unsupported image format"},
      {"svg", bytes_of("<svg xmlns='http://www.w3.org/2000/svg'/>"), "unsupported image format"},
      {"only a signature", bytes_of("\x89PNG\r\n\x1a\n"), "corrupt PNG image"},
      {"text after BM", bytes_of("BM is not a bitmap"), "corrupt BMP image"},
      {"RIFF WAVE", bytes_of("RIFF\x24\0\0\0WAVEfmt "sv), "unsupported image format"},
      {"RIFF WEBP with garbage", bytes_of("RIFF\x0c\0\0\0WEBPVP8X\0\0\0\0"sv), "corrupt WebP image"},
      {"GIF signature only", bytes_of("GIF89a"), "corrupt GIF image"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto decoded = decode(c.bytes);
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().outer(), c.outer) << decoded.error().chain();
  }
}

TEST(Decode, PngLayoutsOtherThanTheWritersDecode) {
  // Depths, colour types and interlacing change the size of the pixel data, which the checks
  // before decoding must compute exactly as the format does.
  const struct {
    const char* name;
    std::uint32_t width, height;
    std::uint8_t depth, colour;
    std::uint32_t bits_per_pixel;
    bool interlaced;
  } cases[] = {
      {"interlaced RGBA", 13, 11, 8, 6, 32, true},
      {"interlaced 16-bit grey", 5, 3, 16, 0, 16, true},
      {"interlaced single pixel", 1, 1, 8, 2, 24, true},
      {"1-bit grey", 9, 2, 1, 0, 1, false},
      {"16-bit RGBA", 3, 4, 16, 6, 64, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = png_with_pixel_data(
        c.width, c.height, c.depth, c.colour, c.interlaced,
        solid_scanlines(c.width, c.height, c.bits_per_pixel, 0xff, c.interlaced));
    auto decoded = decode(file);
    ASSERT_TRUE(decoded) << decoded.error().chain();
    EXPECT_EQ(*decoded, solid(c.width, c.height, white));
  }
}

TEST(Decode, PixelDataPastTheDeclaredRowsIsLeftUnread) {
  // 16 × 16 RGBA inflates to 1040 bytes; these inflate to 4 MiB. The decoder stops once the
  // declared rows are full, so the picture keeps the size its header gives.
  auto decoded = decode(png_with_pixel_data(16, 16, 8, 6, false, Bytes(4 << 20, 0)));
  ASSERT_TRUE(decoded) << decoded.error().chain();
  EXPECT_EQ(*decoded, solid(16, 16, clear));
}

TEST(Decode, TruncatedPixelDataFails) {
  const struct {
    const char* name;
    Bytes whole;
    std::string outer;
  } cases[] = {
      {"PNG", png_file(solid(40, 40, red)), "corrupt PNG image"},
      // stb would read the missing rows as black and call it a picture.
      {"BMP", bmp_file(solid(40, 40, red)), "corrupt BMP image"},
  };
  for (const auto& c : cases) {
    for (const std::size_t keep : {c.whole.size() / 2, c.whole.size() - 13}) {
      SCOPED_TRACE(::testing::Message() << c.name << " cut to " << keep);
      auto decoded = decode(Bytes(c.whole.begin(), c.whole.begin() + std::ptrdiff_t(keep)));
      ASSERT_FALSE(decoded);
      EXPECT_EQ(decoded.error().outer(), c.outer);
      EXPECT_GT(decoded.error().messages().size(), 1u) << "the decoder's reason is kept inside";
    }
  }
}

TEST(Decode, DeclaredSizesPastTheLimitsAreRefused) {
  const struct {
    const char* name;
    Bytes header;
    bool refused;
  } cases[] = {
      {"PNG 60000 x 60000", png_header(60000, 60000), true},
      {"JPEG 60000 x 60000", jpeg_header(60000, 60000), true},
      {"GIF 60000 x 60000", gif_header(60000, 60000), true},
      {"BMP 60000 x 60000", bmp_header(60000, 60000), true},
      {"BMP 60000 x 60000 top down", bmp_header(60000, -60000), true},
      {"animated WebP 60000 x 60000", webp_animation_header(60000, 60000), true},
      {"WebP 16384 x 16384", webp_lossless_header(16384, 16384), true},
      {"one side past 16384", png_header(16385, 1), true},
      {"just over 64 megapixels", png_header(8193, 8192), true},
      {"exactly 64 megapixels", png_header(16384, 4096), false},
      {"16384 on a side", gif_header(16384, 1), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto decoded = decode(c.header);
    ASSERT_FALSE(decoded) << "a header alone never decodes";
    if (c.refused) {
      EXPECT_EQ(decoded.error().chain(), "image too large");
    } else {
      EXPECT_THAT(decoded.error().outer(), StartsWith("corrupt "));
    }
  }
}

TEST(Decode, DamagedFilesGiveAnErrorOrAWholePicture) {
  Image pattern = blocks(4, 4, 4, {red, green, blue, white, white, blue, green, red,  //
                                   red, red, blue, blue, green, white, green, white});
  const struct {
    const char* name;
    Bytes file;
  } cases[] = {
      {"PNG", png_file(pattern)}, {"JPEG", jpeg_file(pattern)}, {"BMP", bmp_file(pattern)},
      {"WebP", webp_file(pattern)}, {"GIF", gif_file({pattern})},
  };
  std::mt19937 random(7);  // fixed, so a failure can be replayed
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (int round = 0; round < 300; ++round) {
      Bytes damaged = c.file;
      const int flips = 1 + int(random() % 8);
      for (int i = 0; i < flips; ++i) {
        // The first bytes stay, so the damage reaches the pixel data (sizes in headers have
        // tests of their own, and a large one only makes a run slow).
        damaged[32 + random() % (damaged.size() - 32)] = std::uint8_t(random());
      }
      if (round % 3 == 0) damaged.resize(32 + random() % (damaged.size() - 32));
      auto decoded = decode(damaged);
      if (!decoded) {
        EXPECT_FALSE(decoded.error().outer().empty());
        continue;
      }
      EXPECT_EQ(decoded->rgba.size(), std::size_t(decoded->width) * decoded->height * 4);
      EXPECT_LE(std::uint64_t(decoded->width) * decoded->height, max_pixels);
    }
  }
}

TEST(Decode, HostileFilesFoundByFuzzingFailCleanly) {
  // Crafted Huffman tables that broke the previous JPEG decoder, tiny files declaring 8192 ×
  // 8192 pixels behind almost no data (which once cost seconds and half a gigabyte), and
  // progressive files whose scans cost seconds each.
  const struct {
    const char* file;
    const char* outer;
  } cases[] = {
      {"jpeg_huffman_counts_257.jpg", "corrupt JPEG image"},
      {"jpeg_huffman_overflow_assert.jpg", "corrupt JPEG image"},
      {"jpeg_huffman_overflow_segv.jpg", "corrupt JPEG image"},
      {"gif_8192_square.gif", "corrupt GIF image"},
      {"gif_8192_header_only.gif", "corrupt GIF image"},
      {"jpeg_8192_square.jpg", "corrupt JPEG image"},
      {"png_8192_square_rgba16.png", "corrupt PNG image"},
      // Hundreds of nearly empty progressive scans: refused from their markers, before decoding.
      {"jpeg_progressive_694_scans.jpg", "image too costly to decode"},
      {"jpeg_progressive_1094_scans.jpg", "image too costly to decode"},
      // The same, behind segments libjpeg steps over, and a sequential file whose three scans
      // keep every coefficient: refused as the file without those segments is.
      {"jpeg_100_scans_8192x4096.jpg", "image too costly to decode"},
      {"jpeg_100_scans_8192x4096_app0_length_0.jpg", "image too costly to decode"},
      {"jpeg_100_scans_8192x4096_tem_marker.jpg", "image too costly to decode"},
      {"jpeg_sequential_3_scans_8192_square.jpg", "image too large"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const auto bytes = kestrel::test_files::data_bytes(std::string("image/data/") + c.file);
    auto decoded = decode_within(bytes, 2048);
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().outer(), c.outer) << decoded.error().chain();
  }
}

TEST(Decode, WithinASizeKeepsTheAspectAndTheColours) {
  const struct {
    const char* name;
    Bytes file;
    std::uint32_t max_width, max_height, width, height;
  } cases[] = {
      {"PNG wide", png_file(blocks(2, 1, 30, {red, blue})), 20, 20, 20, 10},
      {"GIF tall", gif_file({blocks(1, 3, 10, {green, green, green})}), 15, 15, 5, 15},
      {"JPEG scaled while decoding", jpeg_file(solid(256, 128, red)), 40, 40, 40, 20},
      {"already small", png_file(solid(5, 4, white)), 2048, 2048, 5, 4},
      // A row of the message list: low and wide, so the height decides.
      {"PNG photo in a low box", png_file(solid(1280, 720, blue)), 2048, 160, 284, 160},
      {"JPEG photo in a low box, scaled while decoding", jpeg_file(solid(1280, 720, red)), 2048, 160, 284, 160},
      {"GIF in a low box", gif_file({solid(300, 600, green)}), 2048, 160, 80, 160},
      {"panorama in a low box: the width decides", png_file(solid(4000, 250, white)), 2048, 160, 2048, 128},
      {"low box, picture already inside", png_file(solid(300, 100, white)), 2048, 160, 300, 100},
      {"no bound", png_file(solid(300, 100, white)), 0, 0, 300, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto decoded = decode_within(c.file, c.max_width, c.max_height);
    ASSERT_TRUE(decoded) << decoded.error().chain();
    EXPECT_EQ(decoded->width, c.width);
    EXPECT_EQ(decoded->height, c.height);
    const Rgba first = pixel_at(*decoded, 0, 0), last = pixel_at(*decoded, c.width - 1, c.height - 1);
    const Rgba original = pixel_at(*decode(c.file), 0, 0);
    EXPECT_NEAR(first.r, original.r, 8);
    EXPECT_NEAR(first.g, original.g, 8);
    EXPECT_EQ(first.a, 255);
    EXPECT_EQ(last.a, 255);
  }
}

TEST(Decode, AGifCanvasShrunkAroundItsFrameLooksLikeTheWholeCanvasShrunk) {
  // Within a size, only the part of a large canvas the frame covers is drawn and shrunk; the
  // reference draws the whole canvas and shrinks it. They differ by less than a target pixel's
  // placement, so only the frame's edges may blend a little differently.
  const Image two_tone = blocks(2, 1, 20, {red, blue});
  const struct {
    const char* name;
    std::uint16_t width, height, left, top;
    Image frame;
    std::uint32_t max_side;
  } cases[] = {
      {"frame fills the canvas", 400, 200, 0, 0, blocks(2, 1, 200, {red, blue}), 100},
      {"frame on the target's grid", 400, 200, 40, 20, two_tone, 100},
      {"frame off the grid", 401, 203, 123, 77, blocks(2, 1, 3, {green, white}), 64},
      {"one pixel on a large canvas", 4000, 3000, 1999, 1500, solid(1, 1, white), 256},
      {"frame past the canvas's corner", 300, 300, 280, 290, two_tone, 100},
      {"frame beside the canvas", 300, 300, 400, 10, two_tone, 100},
      {"tall canvas", 90, 3000, 10, 2900, two_tone, 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = gif_on_canvas(c.width, c.height, c.left, c.top, c.frame);
    auto whole = decode(file);
    ASSERT_TRUE(whole) << whole.error().chain();
    ASSERT_EQ(whole->width, c.width);
    auto shrunk = decode_within(file, c.max_side);
    ASSERT_TRUE(shrunk) << shrunk.error().chain();
    auto reference = resize(*whole, shrunk->width, shrunk->height, Filter::Area);
    ASSERT_TRUE(reference);
    ASSERT_EQ(std::max(shrunk->width, shrunk->height), c.max_side);
    int worst_alpha = 0, worst_colour = 0;
    for (std::uint32_t y = 0; y < shrunk->height; ++y) {
      for (std::uint32_t x = 0; x < shrunk->width; ++x) {
        const Rgba got = pixel_at(*shrunk, x, y), want = pixel_at(*reference, x, y);
        worst_alpha = std::max(worst_alpha, std::abs(got.a - want.a));
        if (got.a > 64 && want.a > 64) {
          for (const auto& [g, w] : {std::pair{got.r, want.r}, std::pair{got.g, want.g}, std::pair{got.b, want.b}}) {
            worst_colour = std::max(worst_colour, std::abs(g - w));
          }
        }
      }
    }
    EXPECT_LE(worst_alpha, 40);
    EXPECT_LE(worst_colour, 8);
  }
}

TEST(Decode, AHugeGifCanvasAroundAStrayFrameGivesAClearPicture) {
  // Found by fuzzing: 207 bytes declaring 8192 × 8192 pixels, the frame outside them.
  const auto bytes = kestrel::test_files::data_bytes("image/data/gif_8192_canvas_stray_frame.gif");
  auto decoded = decode_within(bytes, 2048);
  ASSERT_TRUE(decoded) << decoded.error().chain();
  EXPECT_EQ(*decoded, solid(2048, 2048, clear));
}

}  // namespace
}  // namespace kestrel::image
