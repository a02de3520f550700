/*
 * Keeps picture room as permits of one unit each, which a taker gathers one by one while holding
 * the single turn.
 */
#include "main/dispatch/picture_room.hpp"

#include <algorithm>
#include <utility>

namespace kestrel::main {

PictureRoom::PictureRoom(std::size_t bytes) : units_total_(std::max<std::size_t>(1, bytes / unit)), units_(units_total_) {}

async::awaitable<PictureRoom::Held> PictureRoom::take(std::size_t bytes) {
  // Example: 1.5 MiB wants 2 units, 0 bytes wants 1, and more than the room wants all 64 of it.
  const std::size_t wanted = std::clamp<std::size_t>((bytes + unit - 1) / unit, 1, units_total_);
  Held held;
  held.units_.reserve(wanted);
  // turn_ is held for the whole loop, so two takers never each hold part of the room.
  const async::Permit turn = co_await turn_.acquire();
  while (held.units_.size() < wanted) {
    async::Permit unit = co_await units_.acquire();  // not inside push_back's call, for g++ 12
    held.units_.push_back(std::move(unit));
  }
  co_return held;
}

PictureRoom& picture_room() {
  static PictureRoom room(picture_room_bytes);
  return room;
}

}  // namespace kestrel::main
