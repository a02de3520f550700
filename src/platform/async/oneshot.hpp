#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "platform/async/queue.hpp"

namespace kestrel::async {

// The sending half of a one-shot: sends at most one value; dropping it unsent closes the
// receiver, so a bare OneshotSender<std::monostate> serves as a stop signal.
template <class T>
class OneshotSender {
 public:
  explicit OneshotSender(Sender<T> sender) : sender_(std::move(sender)) {}

  // Sends the value and closes; false when already sent or the receiver is gone.
  bool send(T value) {
    if (!sender_) return false;
    bool sent = sender_->send(std::move(value));
    sender_.reset();
    return sent;
  }
  void close() { sender_.reset(); }

 private:
  std::optional<Sender<T>> sender_;
};

// The receiving half: yields the one value, or nullopt when the sender went without sending.
// A source for `select`.
template <class T>
class OneshotReceiver {
 public:
  using value_type = T;

  explicit OneshotReceiver(Receiver<T> receiver) : receiver_(std::move(receiver)) {}

  awaitable<std::optional<T>> recv() { return receiver_.recv(); }
  std::optional<T> try_recv() { return receiver_.try_recv(); }
  bool closed() const { return receiver_.closed(); }

  std::optional<std::optional<T>> poll() { return receiver_.poll(); }
  bool register_waiter(const std::shared_ptr<Waiter>& w) { return receiver_.register_waiter(w); }
  void unregister_waiter(const Waiter* w) { receiver_.unregister_waiter(w); }

 private:
  Receiver<T> receiver_;
};

template <class T>
std::pair<OneshotSender<T>, OneshotReceiver<T>> make_oneshot() {
  auto [tx, rx] = make_queue<T>();
  return {OneshotSender<T>(std::move(tx)), OneshotReceiver<T>(std::move(rx))};
}

}  // namespace kestrel::async
