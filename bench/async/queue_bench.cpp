#include <benchmark/benchmark.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include "platform/async/queue.hpp"
#include "platform/async/select.hpp"

namespace kestrel::async {
namespace {

// A send and a receive that finds the value waiting: the loop queue's common case.
void BM_SendThenReceive(benchmark::State& state) {
  auto [tx, rx] = make_queue<int>();
  for (auto _ : state) {
    tx.send(1);
    benchmark::DoNotOptimize(rx.try_recv());
  }
}
BENCHMARK(BM_SendThenReceive);

// A receiver that waits, woken by each send: the cost of one wake-up through the event loop.
void BM_WakeAWaitingReceiver(benchmark::State& state) {
  boost::asio::io_context io;
  auto [tx, rx] = make_queue<int>();
  long received = 0;
  boost::asio::co_spawn(io, [](Receiver<int>& rx, long& received) -> awaitable<void> {
    while (co_await rx.recv()) ++received;
  }(rx, received), boost::asio::detached);
  io.poll();
  for (auto _ : state) {
    tx.send(1);
    io.poll();
  }
  benchmark::DoNotOptimize(received);
  io.stop();
}
BENCHMARK(BM_WakeAWaitingReceiver);

// The main loop's select over two sources, one of them busy.
void BM_SelectOverTwoQueues(benchmark::State& state) {
  boost::asio::io_context io;
  auto [a_tx, a_rx] = make_queue<int>();
  auto [b_tx, b_rx] = make_queue<int>();
  long picked = 0;
  boost::asio::co_spawn(io, [](Receiver<int>& a, Receiver<int>& b, long& picked) -> awaitable<void> {
    for (;;) {
      auto got = co_await select(a, b);
      if (got.index() == 0 && !std::get<0>(got)) co_return;
      ++picked;
    }
  }(a_rx, b_rx, picked), boost::asio::detached);
  io.poll();
  for (auto _ : state) {
    a_tx.send(1);
    io.poll();
  }
  benchmark::DoNotOptimize(picked);
  io.stop();
}
BENCHMARK(BM_SelectOverTwoQueues);

}  // namespace
}  // namespace kestrel::async
