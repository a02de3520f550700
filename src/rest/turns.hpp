#pragma once

#include <memory>
#include <string_view>

#include "platform/async/awaitable.hpp"

namespace kestrel::rest {

// A place in one of a Rest's lines: requests that reach the service one after the other, in the
// order their places were taken, such as one channel's new messages, which the service orders
// by their arrival. Move-only.
class Turn {
 public:
  struct Place;
  explicit Turn(std::unique_ptr<Place> place);
  Turn(Turn&&) noexcept;
  Turn& operator=(Turn&&) noexcept;
  ~Turn();

  // Completes once every place taken before this one in its line has been left; at once when
  // none is ahead. Holds no request permit meanwhile.
  async::awaitable<void> reached();
  // Leaves the place, so that the next one in the line goes on. Dropping the Turn leaves it too,
  // however its task ended, so a line never waits on a task that is gone.
  void leave();

 private:
  std::unique_ptr<Place> place_;
};

// The lines of one Rest, by name. Safe to use from any thread; a place is taken at once, so the
// order of the calls is the order of the line.
class Lines {
 public:
  Lines();
  ~Lines();
  Lines(const Lines&) = delete;
  Lines& operator=(const Lines&) = delete;

  // A place at the end of the line `name`.
  Turn take(std::string_view name);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace kestrel::rest
