#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/image/decode.hpp"

namespace kestrel::image {
namespace {

std::vector<std::uint8_t> data_file(const std::string& name) {
  std::ifstream in(std::string(KESTREL_TESTS_DIR) + "/image/data/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Crafted files as they arrive from a download, decoded for the message list (a small bound)
// and for the viewer (its 2048-pixel square): what one hostile picture costs its decode thread.
void DecodeHostileJpeg(benchmark::State& state, const char* name, std::uint32_t bound) {
  const auto bytes = data_file(name);
  if (bytes.empty()) {
    state.SkipWithError("missing test file");
    return;
  }
  for (auto _ : state) {
    auto picture = decode_within(bytes, bound, bound);
    benchmark::DoNotOptimize(picture);
  }
}
BENCHMARK_CAPTURE(DecodeHostileJpeg, progressive_694_scans_list, "jpeg_progressive_694_scans.jpg", 512)
    ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(DecodeHostileJpeg, progressive_694_scans_viewer, "jpeg_progressive_694_scans.jpg", 2048)
    ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(DecodeHostileJpeg, progressive_1094_scans_viewer, "jpeg_progressive_1094_scans.jpg", 2048)
    ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(DecodeHostileJpeg, declared_8192_square_viewer, "jpeg_8192_square.jpg", 2048)
    ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(DecodeHostileJpeg, declared_8192_square_full, "jpeg_8192_square.jpg", 0)
    ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
}  // namespace kestrel::image
