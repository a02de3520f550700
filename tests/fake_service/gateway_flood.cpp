#include "fake_service/gateway_flood.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fmt/format.h>

namespace kestrel::fake {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint64_t first_flood_id = 1'000'000'000'000'000;
// How often the flood's thread wakes to send what has become due.
constexpr std::chrono::milliseconds pace{2};

// The `n`-th message sent by the object (from 0), the `index`-th of its flood of `count`.
std::string message_frame(const std::string& channel_id, std::uint64_t n, std::uint64_t index, std::uint64_t count,
                          std::uint64_t sequence) {
  const std::uint64_t micros = n * 100;
  const std::uint64_t seconds = micros / 1'000'000;
  return fmt::format(
      R"({{"op":0,"s":{},"t":"MESSAGE_CREATE","d":{{"id":"{}","channel_id":"{}",)"
      R"("author":{{"id":"77","username":"flooder","global_name":null}},"content":"flood message {} of {}",)"
      R"("timestamp":"2024-01-02T{:02}:{:02}:{:02}.{:06}+00:00","type":0,"attachments":[]}}}})",
      sequence, first_flood_id + n, channel_id, index, count, seconds / 3600 % 24, seconds / 60 % 60, seconds % 60,
      micros % 1'000'000);
}

}  // namespace

struct GatewayFlood::Impl {
  Plan plan;
  Send send;
  Done done;
  std::mutex mutex;
  std::condition_variable wake;
  bool stopping = false;
  bool running = false;
  std::uint64_t sent_before = 0;  // by the floods that have ended
  std::uint64_t sequence = 0;
  std::thread worker;

  // Sends what is due every `pace` until the flood is over or the object goes.
  void run() {
    const std::uint64_t count = plan.per_second * plan.seconds;
    const auto began = Clock::now();
    std::uint64_t sent = 0;
    std::unique_lock lock(mutex);
    while (!stopping && sent < count) {
      const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - began).count();
      const std::uint64_t due = std::min(count, plan.per_second * static_cast<std::uint64_t>(micros) / 1'000'000 + 1);
      for (; sent < due; ++sent) send(message_frame(plan.channel_id, sent_before + sent, sent + 1, count, ++sequence));
      wake.wait_for(lock, pace, [&] { return stopping; });
    }
    sent_before += sent;
    running = false;
    lock.unlock();
    if (done) done(sent);
  }
};

GatewayFlood::GatewayFlood(Plan plan, Send send, Done done) : impl_(std::make_unique<Impl>()) {
  impl_->plan = std::move(plan);
  impl_->send = std::move(send);
  impl_->done = std::move(done);
}

GatewayFlood::~GatewayFlood() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->wake.notify_all();
  if (impl_->worker.joinable()) impl_->worker.join();
}

bool GatewayFlood::start() {
  std::unique_lock lock(impl_->mutex);
  if (impl_->running || impl_->stopping) return false;
  impl_->running = true;
  lock.unlock();
  // The previous flood's thread has ended its work; it is joined before the next starts.
  if (impl_->worker.joinable()) impl_->worker.join();
  impl_->worker = std::thread([impl = impl_.get()] { impl->run(); });
  return true;
}

GatewayFlood::Plan GatewayFlood::parse(const std::string& text) {
  std::istringstream in(text);
  Plan plan;
  std::string rest;
  if (!(in >> plan.per_second >> plan.seconds >> plan.channel_id) || (in >> rest) || plan.per_second == 0 ||
      plan.per_second > 1'000'000 || plan.seconds == 0 || plan.seconds > 3600)
    throw std::runtime_error("--gateway-flood wants \"PER_SECOND SECONDS CHANNEL_ID\" (at most 1000000 a second for an hour), got \"" + text + "\"");
  return plan;
}

}  // namespace kestrel::fake
