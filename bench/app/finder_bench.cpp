#include <benchmark/benchmark.h>

#include "app/app.hpp"
#include "large_account.hpp"

namespace kestrel::app {
namespace {

// One keystroke in the finder of a large account: every candidate is lowercased and scored.
void BM_UpdateFinder(benchmark::State& state) {
  App app;
  bench::fill(app, {.servers = 200, .channels_per_server = 100, .direct_messages = 500});
  app.open_finder();
  const char* const queries[] = {"", "g", "ge", "gen", "gene", "s1 gen", "mem", "xq"};
  std::size_t i = 0;
  for (auto _ : state) {
    app.finder->query = queries[i++ % std::size(queries)];
    app.update_finder();
    benchmark::DoNotOptimize(app.finder->items.data());
  }
  state.SetLabel("200 servers x 100 channels, 500 DMs; aim < 5 ms");
}
BENCHMARK(BM_UpdateFinder)->Unit(benchmark::kMillisecond);

// The sidebar's channel view, rebuilt several times per key press and draw.
void BM_VisibleChannels(benchmark::State& state) {
  App app;
  bench::fill(app, {.servers = 1, .channels_per_server = 500, .direct_messages = 500});
  for (auto _ : state) {
    app.selected_guild = 1;
    benchmark::DoNotOptimize(app.visible_channels());
    app.selected_guild = 0;
    benchmark::DoNotOptimize(app.visible_channels());
  }
  state.SetLabel("a 500-channel server and 500 DMs");
}
BENCHMARK(BM_VisibleChannels)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestrel::app
