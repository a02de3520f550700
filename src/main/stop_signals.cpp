#include "main/stop_signals.hpp"

#include <csignal>
#include <tuple>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>

namespace kestrel::main {

class StopSignals::Guarded final : public TermEvents {
 public:
  Guarded(StopSignals& owner, std::unique_ptr<TermEvents> inner) : owner_(&owner), inner_(std::move(inner)) {}

  std::optional<term::NextEvent> try_next() override {
    if (owner_->caught_) return term::NextEvent(std::nullopt);
    return inner_->try_next();
  }

  async::awaitable<void> ready() override {
    using namespace boost::asio::experimental::awaitable_operators;
    co_await (inner_->ready() || owner_->stopped());
  }

 private:
  StopSignals* owner_;
  std::unique_ptr<TermEvents> inner_;
};

StopSignals::StopSignals(const async::executor& main_thread)
    : signals_(main_thread, SIGTERM, SIGHUP, SIGQUIT),
      stop_(main_thread, boost::asio::steady_timer::time_point::max()) {
  signals_.async_wait([this](boost::system::error_code ec, int number) {
    if (!ec) on_signal(number);
  });
}

std::optional<int> StopSignals::exit_status() const {
  if (!caught_) return std::nullopt;
  return 128 + *caught_;
}

std::unique_ptr<TermEvents> StopSignals::guard(std::unique_ptr<TermEvents> events) {
  return std::make_unique<Guarded>(*this, std::move(events));
}

void StopSignals::on_signal(int number) {
  caught_ = number;
  stop_.cancel();
  // The set stays installed with no wait pending: later signals are held, not acted on, so a
  // second SIGTERM cannot cut the restore short.
}

async::awaitable<void> StopSignals::stopped() {
  if (caught_) co_return;
  // The timer's cancellation is the wake-up; a cancellation from outside ends the wait the same way.
  std::ignore = co_await stop_.async_wait(boost::asio::as_tuple(async::use_awaitable));
}

}  // namespace kestrel::main
