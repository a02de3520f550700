/*
 * Keeps one four-state atomic shared by every copy, changed only by compare-exchange: Waiting to
 * TakenBack or Out, Out back to Waiting, and any state but TakenBack to Over.
 */
#include "rest/take_back.hpp"

namespace kestrel::rest {

TakeBack::TakeBack() : state_(std::make_shared<std::atomic<State>>(State::Waiting)) {}

bool TakeBack::take_back() const {
  State waiting = State::Waiting;
  // A repeated take_back still reports true, since the failed exchange loads TakenBack into
  // `waiting`.
  return state_->compare_exchange_strong(waiting, State::TakenBack) || waiting == State::TakenBack;
}

bool TakeBack::taken_back() const { return state_->load() == State::TakenBack; }

bool TakeBack::begin_attempt() const {
  State waiting = State::Waiting;
  return state_->compare_exchange_strong(waiting, State::Out) || waiting == State::Out;
}

void TakeBack::attempt_refused() const {
  State out = State::Out;
  state_->compare_exchange_strong(out, State::Waiting);
}

void TakeBack::end() const {
  State state = state_->load();
  // The weak exchange may fail spuriously, hence the loop; TakenBack is never overwritten.
  while (state != State::TakenBack && !state_->compare_exchange_weak(state, State::Over)) {
  }
}

}  // namespace kestrel::rest
