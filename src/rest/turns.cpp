#include "rest/turns.hpp"

#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>

#include "platform/async/oneshot.hpp"

namespace kestrel::rest {

// Each place holds the sending end of a one-shot whose receiver the next place waits on: the
// sender's end, whether by leave() or by the place being dropped, closes it and lets that next
// one go. Nothing is ever sent.
struct Turn::Place {
  std::optional<async::OneshotReceiver<std::monostate>> ahead;  // the place before, when there is one
  std::optional<async::OneshotSender<std::monostate>> mine;
};

Turn::Turn(std::unique_ptr<Place> place) : place_(std::move(place)) {}
Turn::Turn(Turn&&) noexcept = default;
Turn& Turn::operator=(Turn&&) noexcept = default;
Turn::~Turn() = default;

async::awaitable<void> Turn::reached() {
  if (!place_ || !place_->ahead) co_return;
  co_await place_->ahead->recv();
  place_->ahead.reset();
}

void Turn::leave() {
  if (place_) place_->mine.reset();
}

struct Lines::State {
  std::mutex mutex;
  // By line: what the last place taken there holds open. A line whose places have all been left
  // keeps its closed entry until its next place replaces it: one per line ever used.
  std::unordered_map<std::string, async::OneshotReceiver<std::monostate>> last;
};

Lines::Lines() : state_(std::make_unique<State>()) {}
Lines::~Lines() = default;

Turn Lines::take(std::string_view name) {
  auto [sender, receiver] = async::make_oneshot<std::monostate>();
  auto place = std::make_unique<Turn::Place>();
  place->mine.emplace(std::move(sender));
  std::lock_guard lock(state_->mutex);
  const auto found = state_->last.find(std::string(name));
  if (found == state_->last.end()) {
    state_->last.emplace(std::string(name), std::move(receiver));
  } else {
    if (!found->second.closed()) place->ahead.emplace(std::move(found->second));
    found->second = std::move(receiver);
  }
  return Turn(std::move(place));
}

}  // namespace kestrel::rest
