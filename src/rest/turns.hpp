#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/async/awaitable.hpp"

namespace kestrel::rest {

class Lines;

// A place in one of a Rest's lines: requests that reach the service one after the other, in the
// order their places were taken, such as one channel's new messages, which the service orders
// by their arrival. Move-only.
class Turn {
 public:
  Turn(Turn&&) noexcept;
  Turn& operator=(Turn&&) noexcept;
  ~Turn();

  // Completes once every place taken before this one in its line has been left, true; at once
  // when none is ahead. False when this place was left before its turn came (by `Lines::settle`,
  // a request taken back): its request is not to be made. Holds no request permit meanwhile.
  async::awaitable<bool> reached();
  // Leaves the place, so that the next one in the line goes on once those ahead are left too.
  // Dropping the Turn leaves it too, however its task ended, so a line never waits on a task
  // that is gone. Leaving twice, or after `Lines::settle`, does nothing.
  void leave();
  // Whether the place is still held: neither left nor settled.
  bool held() const;

  struct Place;

 private:
  friend class Lines;
  explicit Turn(std::unique_ptr<Place> place);
  std::unique_ptr<Place> place_;
};

// The lines of one Rest, by name. Safe to use from any thread; a place is taken at once, so the
// order of the calls is the order of the line. A place left from the middle of its line (a
// request given up before its turn) lets no one behind it past the places still ahead of it.
class Lines {
 public:
  Lines();
  ~Lines();
  Lines(const Lines&) = delete;
  Lines& operator=(const Lines&) = delete;

  // A place at the end of the line `name`. A place with a `key` (unique among the places held,
  // such as a send's nonce) can also be left by `settle`, from any thread.
  Turn take(std::string_view name, std::string key = {});

  // Leaves the place taken with `key`, as its holder's leave() would: for whoever learns first
  // that its request is settled (a send's echo on the live connection, while its answer is
  // still on its way). False when no place of that key is held.
  bool settle(std::string_view key);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace kestrel::rest
