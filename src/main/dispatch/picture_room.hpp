#pragma once

#include <cstddef>
#include <vector>

#include "platform/async/awaitable.hpp"
#include "platform/async/semaphore.hpp"

namespace kestrel::main {

// The bytes the pictures being fetched may hold at once, from the start of their download to
// the end of their decoding. Without a bound, a channel of many large pictures held every
// downloaded file while it waited for the decode threads (20 of them once peaked at 588 MB).
constexpr std::size_t picture_room_bytes = std::size_t{64} << 20;

// Room for pictures' bytes, taken before a download starts and given back once its picture is
// decoded, so downloads wait for room rather than hold bytes waiting for the decoder. Counted
// in whole mebibytes.
class PictureRoom {
 public:
  static constexpr std::size_t unit = std::size_t{1} << 20;

  explicit PictureRoom(std::size_t bytes);

  // Room taken; given back when destroyed.
  class Held {
   public:
    std::size_t bytes() const { return units_.size() * unit; }

   private:
    friend class PictureRoom;
    std::vector<async::Permit> units_;
  };

  // Waits until `bytes` (rounded up to whole units, at least one, at most the whole room) are
  // free. Takers are served in the order they came, one at a time, so no two of them each hold a
  // part of what the other waits for.
  async::awaitable<Held> take(std::size_t bytes);

 private:
  std::size_t units_total_;
  async::Semaphore units_;
  async::Semaphore turn_{1};
};

// The process's room, shared by every account's picture fetches.
PictureRoom& picture_room();

}  // namespace kestrel::main
