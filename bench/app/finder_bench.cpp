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

// The sidebar's channel view, rebuilt several times per key press and draw: a large server
// (row 1) and the direct-message list (row 0).
void BM_VisibleChannels(benchmark::State& state) {
  App app;
  bench::fill(app, {.servers = 1, .channels_per_server = 500, .direct_messages = 500});
  app.selected_guild = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(app.visible_channels());
  state.SetLabel(state.range(0) == 0 ? "500 DMs" : "a 500-channel server");
}
BENCHMARK(BM_VisibleChannels)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One keystroke after an at sign, and one in the user picker, with 5,000 known users.
void BM_UpdateMention(benchmark::State& state) {
  App app;
  bench::fill(app, {.users = 5000});
  const char* const composers[] = {"hi @", "hi @m", "hi @me", "hi @member_4", "hi @zz"};
  std::size_t i = 0;
  for (auto _ : state) {
    app.composer = composers[i++ % std::size(composers)];
    app.update_mention();
    benchmark::DoNotOptimize(app.mention);
  }
  state.SetLabel("5000 users");
}
BENCHMARK(BM_UpdateMention)->Unit(benchmark::kMillisecond);

void BM_PickerResults(benchmark::State& state) {
  App app;
  bench::fill(app, {.users = 5000});
  app.user_picker.emplace();
  const char* const queries[] = {"", "m", "mem", "num 4", "zz"};
  std::size_t i = 0;
  for (auto _ : state) {
    app.user_picker->query = queries[i++ % std::size(queries)];
    benchmark::DoNotOptimize(app.picker_results());
  }
  state.SetLabel("5000 users");
}
BENCHMARK(BM_PickerResults)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrel::app
