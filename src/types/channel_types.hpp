#pragma once

// The sets of channel type numbers through which the interface decides what a channel is.
// They are tested in every frame, so each is one bit test; numbers above 16 are in none.

#include <cstdint>
#include <initializer_list>

namespace kestrel::types {

namespace detail {
constexpr std::uint32_t type_bits(std::initializer_list<unsigned> types) {
  std::uint32_t bits = 0;
  for (unsigned t : types) bits |= std::uint32_t{1} << t;
  return bits;
}
constexpr bool in_set(std::uint32_t bits, std::uint8_t type) {
  return type <= 16 && ((bits >> type) & 1u) != 0;
}
}  // namespace detail

// Text channel, direct and group messages, announcement channel, threads: has messages and a
// composer, loads its messages when selected, counts unread messages.
constexpr bool is_text_capable(std::uint8_t type) {
  return detail::in_set(detail::type_bits({0, 1, 3, 5, 10, 11, 12}), type);
}

// Voice and stage channels: opening one joins its call.
constexpr bool is_voice_like(std::uint8_t type) {
  return detail::in_set(detail::type_bits({2, 13}), type);
}

// Forum and media channels: opening one lists its threads.
constexpr bool is_forum_like(std::uint8_t type) {
  return detail::in_set(detail::type_bits({15, 16}), type);
}

// A direct message between two people.
constexpr bool is_direct_message(std::uint8_t type) { return type == 1; }

// A group direct message: people can be invited to it, and closing it leaves the group.
constexpr bool is_group_dm(std::uint8_t type) { return type == 3; }

// A category heads a group in the channel list.
constexpr bool is_category(std::uint8_t type) { return type == 4; }

}  // namespace kestrel::types
