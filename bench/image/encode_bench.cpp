#include <benchmark/benchmark.h>

#include <cstdint>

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

}  // namespace
}  // namespace kestrel::image
