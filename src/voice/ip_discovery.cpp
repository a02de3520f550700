/*
 * Sends one discovery request on an already connected UDP socket and waits for a single datagram
 * within a time limit. Only the received bytes are handed to `read_discovery_answer` for parsing.
 */
#include "voice/ip_discovery.hpp"

#include <utility>

#include "platform/async/as_result.hpp"
#include "platform/async/timeout.hpp"
#include "platform/net/system_reason.hpp"

namespace kestrel::voice {
namespace {

namespace asio = boost::asio;
using async::as_result;

// This is the size of the receive buffer, larger than the 74-byte answer.
constexpr std::size_t receive_size = 1500;

using Received = std::pair<boost::system::error_code, std::size_t>;

async::awaitable<Received> receive(asio::ip::udp::socket& socket, std::span<std::uint8_t> into) {
  auto [ec, n] = co_await socket.async_receive(asio::buffer(into.data(), into.size()), as_result);
  co_return Received{ec, n};
}

}  // namespace

async::awaitable<Result<Discovered>> ip_discovery(asio::ip::udp::socket& socket, std::uint32_t ssrc,
                                                  std::chrono::steady_clock::duration limit) {
  const auto request = discovery_request(ssrc);
  // The byte count sent is unused; only the error is checked.
  auto [send_ec, sent] = co_await socket.async_send(asio::buffer(request), as_result);
  (void)sent;
  if (send_ec) co_return Error(net::system_reason(send_ec));

  std::array<std::uint8_t, receive_size> buffer{};
  // The receive is bounded by `limit`, and there is no retry if it runs out.
  auto received = co_await async::with_timeout(receive(socket, buffer), limit);
  // A receive cancelled by the limit may still come back, as aborted.
  if (!received || received->first == asio::error::operation_aborted) co_return Error("ip discovery timed out");
  if (received->first) co_return Error(received->first.message());
  // Only the `received->second` bytes that arrived are parsed, not the whole buffer.
  co_return read_discovery_answer(std::span<const std::uint8_t>(buffer.data(), received->second));
}

}  // namespace kestrel::voice
