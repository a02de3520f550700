/*
 * Measures the heap an App keeps once it is filled with a large account. Each of the three
 * iterations reads glibc's in-use byte count, builds and fills a fresh App, then reads the count
 * again. The difference from the last iteration is reported in megabytes.
 */
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>

#include "app/app.hpp"
#include "large_account.hpp"

namespace kestrel::app {
namespace {

std::size_t heap_in_use() { return mallinfo2().uordblks; }

// Builds the state of a large account and reports what it keeps on the heap.
void BM_LargeAccountHeap(benchmark::State& state) {
  double megabytes = 0;
  for (auto _ : state) {
    const std::size_t before = heap_in_use();
    auto app = std::make_unique<App>();
    bench::fill(*app, {.servers = 100,
                       .channels_per_server = 50,
                       .direct_messages = 200,
                       .channels_with_messages = 20,
                       .messages_per_channel = 500,
                       .users = 5000});
    // This is read while app is still alive, before it is destroyed at the end of the iteration.
    // Blocks mapped apart with mmap are not in uordblks.
    megabytes = static_cast<double>(heap_in_use() - before) / (1024.0 * 1024.0);
    benchmark::DoNotOptimize(app.get());
  }
  state.counters["heap_MB"] = megabytes;
  state.SetLabel("100 servers x 50 channels, 20 x 500 messages, 5000 users; aim < 40 MB");
}
BENCHMARK(BM_LargeAccountHeap)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace kestrel::app
