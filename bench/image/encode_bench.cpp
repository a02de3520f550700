/*
 * Times the two terminal picture encoders and PNG decoding on one shared 1000 × 800 RGBA image,
 * which photo() builds on first use. Half-block and kitty encoding fit the image into the same
 * cell rectangle. The kitty case runs once plain and once with its tmux flag set. The decode
 * benchmark first writes the image to an in-memory PNG with stb, outside the timed loop.
 */
#include <benchmark/benchmark.h>

#include <stb/stb_image_write.h>

#include <cstdint>
#include <vector>

#include "platform/image/decode.hpp"
#include "platform/image/half_block.hpp"
#include "platform/image/kitty.hpp"

namespace kestrel::image {
namespace {

// A 1000 × 800 gradient: every pixel different, as a photograph would be.
const Image& photo() {
  static const Image picture = [] {
    Image out{1000, 800, {}};
    out.rgba.reserve(1000 * 800 * 4);
    for (std::uint32_t y = 0; y < out.height; ++y) {
      for (std::uint32_t x = 0; x < out.width; ++x) {
        // The channels are x, y and x ^ y truncated to 8 bits, with alpha always 255, so
        // neighbouring pixels differ.
        out.rgba.insert(out.rgba.end(), {std::uint8_t(x), std::uint8_t(y), std::uint8_t(x ^ y), 255});
      }
    }
    return out;
  }();
  return picture;
}

constexpr CellRect inline_rows{2, 10, 60, 8};

void HalfBlockInlinePicture(benchmark::State& state) {
  for (auto _ : state) {
    auto picture = encode_half_block(photo(), inline_rows);
    benchmark::DoNotOptimize(picture);
  }
}
BENCHMARK(HalfBlockInlinePicture)->Unit(benchmark::kMicrosecond);

void KittyInlinePicture(benchmark::State& state) {
  const bool tmux = state.range(0) != 0;
  for (auto _ : state) {
    auto picture = encode_kitty(photo(), inline_rows, 12345, tmux);
    benchmark::DoNotOptimize(picture);
  }
}
BENCHMARK(KittyInlinePicture)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Decoding happens once per picture, on the drawing thread; a PNG is inflated twice (once to
// check its size, once to decode).
void DecodePng(benchmark::State& state) {
  std::vector<std::uint8_t> file;
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<std::uint8_t>*>(context);
        // stb hands encoded bytes to this callback, which appends them to the vector given as
        // context.
        out->insert(out->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
      },
      &file, int(photo().width), int(photo().height), 4, photo().rgba.data(), int(photo().width) * 4);
  for (auto _ : state) {
    auto picture = decode(file);
    benchmark::DoNotOptimize(picture);
  }
}
BENCHMARK(DecodePng)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrel::image
