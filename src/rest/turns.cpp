#include "rest/turns.hpp"

#include <list>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <variant>

#include "platform/async/oneshot.hpp"

namespace kestrel::rest {

using Wake = async::OneshotSender<std::monostate>;
using Line = std::list<Turn::Place*>;

// Each line is the list of its places still held, first come first; the first one goes. A place
// waiting for its turn holds the sending end of a one-shot that is dropped (nothing is sent)
// when it becomes the first.
struct Lines::State {
  std::mutex mutex;
  std::unordered_map<std::string, Line> lines;             // a line none holds a place in is gone
  std::unordered_map<std::string, Turn::Place*> by_key;  // the places held that have a key

  // The waits a leave ends: its own, when it was left before its turn, and that of the place
  // that became the first. Dropped once the lock is let go: a waiter may resume on this thread.
  struct Woken {
    std::optional<Wake> own;
    std::optional<Wake> next;
  };
  // Leaves `place` if it is still held.
  Woken leave_locked(Turn::Place& place);
};

struct Turn::Place {
  std::shared_ptr<Lines::State> state;
  std::string line;
  std::string key;
  bool held = true;
  Line::iterator at;         // its entry in the line, while held
  std::optional<Wake> wake;  // while waiting for its turn
};

Lines::State::Woken Lines::State::leave_locked(Turn::Place& place) {
  Woken woken;
  if (!place.held) return woken;
  place.held = false;
  woken.own = std::exchange(place.wake, std::nullopt);
  if (!place.key.empty()) by_key.erase(place.key);
  const auto found = lines.find(place.line);
  Line& line = found->second;
  const bool was_first = place.at == line.begin();
  line.erase(place.at);
  if (line.empty()) {
    lines.erase(found);
  } else if (was_first) {
    woken.next = std::exchange(line.front()->wake, std::nullopt);
  }
  return woken;
}

Turn::Turn(std::unique_ptr<Place> place) : place_(std::move(place)) {}
Turn::Turn(Turn&&) noexcept = default;
Turn& Turn::operator=(Turn&& other) noexcept {
  if (this != &other) {
    leave();
    place_ = std::move(other.place_);
  }
  return *this;
}
Turn::~Turn() { leave(); }

namespace {

// Whether the place is first in its line, or none: left already. Under the lines' lock.
std::optional<bool> first_in_line(const Turn::Place& place) {
  if (!place.held) return std::nullopt;
  return place.state->lines.at(place.line).front() == &place;
}

}  // namespace

async::awaitable<bool> Turn::reached() {
  if (!place_) co_return false;
  std::optional<async::OneshotReceiver<std::monostate>> wait;
  {
    std::lock_guard lock(place_->state->mutex);
    if (const auto first = first_in_line(*place_); !first || *first) co_return first.has_value();
    auto [sender, receiver] = async::make_oneshot<std::monostate>();
    place_->wake.emplace(std::move(sender));
    wait.emplace(std::move(receiver));
  }
  co_await wait->recv();
  std::lock_guard lock(place_->state->mutex);
  co_return place_->held;
}

void Turn::leave() {
  if (!place_) return;
  Lines::State::Woken woken;
  {
    std::lock_guard lock(place_->state->mutex);
    woken = place_->state->leave_locked(*place_);
  }
}

bool Turn::held() const {
  if (!place_) return false;
  std::lock_guard lock(place_->state->mutex);
  return place_->held;
}

Lines::Lines() : state_(std::make_shared<State>()) {}
Lines::~Lines() = default;

Turn Lines::take(std::string_view name, std::string key) {
  auto place = std::make_unique<Turn::Place>();
  place->state = state_;
  place->line = std::string(name);
  place->key = std::move(key);
  std::lock_guard lock(state_->mutex);
  Line& line = state_->lines[place->line];
  place->at = line.insert(line.end(), place.get());
  if (!place->key.empty()) state_->by_key[place->key] = place.get();
  return Turn(std::move(place));
}

bool Lines::settle(std::string_view key) {
  State::Woken woken;
  {
    std::lock_guard lock(state_->mutex);
    const auto found = state_->by_key.find(std::string(key));
    if (found == state_->by_key.end()) return false;
    woken = state_->leave_locked(*found->second);
  }
  return true;
}

}  // namespace kestrel::rest
