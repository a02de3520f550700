#pragma once

// Address discovery: one 74-byte datagram to the voice server, whose answer tells the address
// and port under which the server sees this client's UDP socket.

#include <array>
#include <chrono>
#include <cstdint>
#include <span>
#include <string>

#include <boost/asio/ip/udp.hpp>

#include "platform/async/awaitable.hpp"
#include "platform/error/result.hpp"

namespace kestrel::voice {

inline constexpr std::size_t discovery_size = 74;
inline constexpr std::chrono::seconds discovery_limit{5};

struct Discovered {
  std::string address;
  std::uint16_t port = 0;
  friend bool operator==(const Discovered&, const Discovered&) = default;
};

// Type 1, length 70, the SSRC, then 64 bytes of address and 2 of port, all zero; big-endian.
std::array<std::uint8_t, discovery_size> discovery_request(std::uint32_t ssrc);

// The address field up to its first zero byte (all 64 bytes when it has none), which must be
// UTF-8, and the big-endian port. Nothing else of the answer is checked; bytes past the 74th are
// ignored.
Result<Discovered> read_discovery_answer(std::span<const std::uint8_t> answer);

// Sends the request on the connected socket and reads one answer within `limit`; no retry.
async::awaitable<Result<Discovered>> ip_discovery(boost::asio::ip::udp::socket& socket, std::uint32_t ssrc,
                                                  std::chrono::steady_clock::duration limit = discovery_limit);

}  // namespace kestrel::voice
