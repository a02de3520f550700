#include "platform/net/ws_client.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "fake_service/fake_gateway.hpp"

namespace kestrel::net {
namespace {

using namespace std::chrono_literals;

// Holds the peer's one thread inside its frame handler, so that it reads nothing more, until
// released (at the latest when the test ends, before the peer is taken down).
class HeldPeer {
 public:
  explicit HeldPeer(fake::FakeGateway& peer) {
    peer.on_frame([this](const std::string&) {
      std::unique_lock lock(mutex_);
      released_cv_.wait(lock, [this] { return released_; });
    });
  }
  ~HeldPeer() { release(); }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    released_cv_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_cv_;
  bool released_ = false;
};

struct WriteOutcome {
  Status small;
  Status large;
  bool reading_ended = false;
};

// A peer that stops reading would hold a write for as long as TCP keeps the connection open;
// the write's own limit ends it, and with it the connection.
TEST(WsClient, AWriteToAPeerThatStopsReadingFailsAtItsLimit) {
  fake::FakeGateway peer("");
  HeldPeer held(peer);
  boost::asio::io_context io;
  auto work = boost::asio::make_work_guard(io);
  std::thread runner([&io] { io.run(); });

  WsOptions options{TlsContext::with_roots(peer.ca_pem()).value()};
  options.write_limit = 300ms;
  auto outcome = boost::asio::co_spawn(
      io,
      [](async::executor ex, std::string host, WsOptions with) -> async::awaitable<WriteOutcome> {
        auto connected = co_await ws_connect(ex, std::move(host), "/", std::move(with));
        if (!connected) co_return WriteOutcome{std::move(connected).error(), Status{}, false};
        WriteOutcome out;
        out.small = co_await connected->writer.write_text("the peer stops reading at this frame");
        // Far more than the two sockets' buffers hold.
        out.large = co_await connected->writer.write_text(std::string(std::size_t{32} << 20, 'x'));
        auto next = co_await connected->reader.recv();
        out.reading_ended = !next || !*next;
        co_return out;
      }(io.get_executor(), peer.host(), std::move(options)),
      boost::asio::use_future);

  const bool finished = outcome.wait_for(10s) == std::future_status::ready;
  held.release();
  work.reset();
  runner.join();
  ASSERT_TRUE(finished) << "the write still waits for the peer";
  const auto got = outcome.get();
  ASSERT_TRUE(got.small) << got.small.error().chain();
  ASSERT_FALSE(got.large) << "a write the peer never read succeeded";
  EXPECT_EQ(got.large.error().chain(), "write: the socket was closed due to a timeout");
  EXPECT_TRUE(got.reading_ended) << "the connection stayed open";
}

}  // namespace
}  // namespace kestrel::net
