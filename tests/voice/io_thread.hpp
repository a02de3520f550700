#pragma once

#include <future>
#include <optional>
#include <thread>
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "platform/async/awaitable.hpp"

namespace kestrel::voice::testing {

// An event loop on a thread of its own, for the client's side of a loopback test.
class IoThread {
 public:
  IoThread() : thread_([this] { io_.run(); }) {}
  ~IoThread() {
    guard_.reset();
    io_.stop();
    thread_.join();
  }

  boost::asio::io_context& io() { return io_; }

  // Starts `op` on the loop; its value comes through the future.
  template <class T>
  std::future<T> start(async::awaitable<T> op) {
    auto promise = std::make_shared<std::promise<T>>();
    auto future = promise->get_future();
    boost::asio::co_spawn(
        io_,
        [](async::awaitable<T> inner, std::shared_ptr<std::promise<T>> out) -> async::awaitable<void> {
          out->set_value(co_await std::move(inner));
        }(std::move(op), promise),
        [promise](std::exception_ptr e) {
          if (e) promise->set_exception(e);
        });
    return future;
  }

 private:
  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guard_{io_.get_executor()};
  std::thread thread_;
};

}  // namespace kestrel::voice::testing
