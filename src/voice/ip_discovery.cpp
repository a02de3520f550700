#include "voice/ip_discovery.hpp"

#include <algorithm>
#include <utility>

#include <boost/asio/as_tuple.hpp>
#include <fmt/format.h>

#include "platform/async/timeout.hpp"
#include "platform/text/utf8.hpp"

namespace kestrel::voice {
namespace {

namespace asio = boost::asio;
constexpr auto as_result = asio::as_tuple(asio::use_awaitable);

constexpr std::size_t address_at = 8;
constexpr std::size_t address_size = 64;
constexpr std::size_t port_at = 72;
constexpr std::size_t receive_size = 1500;

using Received = std::pair<boost::system::error_code, std::size_t>;

async::awaitable<Received> receive(asio::ip::udp::socket& socket, std::span<std::uint8_t> into) {
  auto [ec, n] = co_await socket.async_receive(asio::buffer(into.data(), into.size()), as_result);
  co_return Received{ec, n};
}

}  // namespace

std::array<std::uint8_t, discovery_size> discovery_request(std::uint32_t ssrc) {
  std::array<std::uint8_t, discovery_size> request{};
  request[1] = 1;
  request[3] = discovery_size - 4;
  for (int i = 0; i < 4; ++i) request[4 + i] = static_cast<std::uint8_t>(ssrc >> (24 - 8 * i));
  return request;
}

Result<Discovered> read_discovery_answer(std::span<const std::uint8_t> answer) {
  if (answer.size() < discovery_size) {
    return Error(fmt::format("ip discovery: short response ({} bytes)", answer.size()));
  }
  const auto field = answer.subspan(address_at, address_size);
  const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
  std::string address(field.begin(), end);
  if (auto valid = text::validate_utf8(address); !valid) return std::move(valid).error();
  const auto port = static_cast<std::uint16_t>(answer[port_at] << 8 | answer[port_at + 1]);
  return Discovered{std::move(address), port};
}

async::awaitable<Result<Discovered>> ip_discovery(asio::ip::udp::socket& socket, std::uint32_t ssrc,
                                                  std::chrono::steady_clock::duration limit) {
  const auto request = discovery_request(ssrc);
  auto [send_ec, sent] = co_await socket.async_send(asio::buffer(request), as_result);
  (void)sent;
  if (send_ec) co_return Error(send_ec.message());

  std::array<std::uint8_t, receive_size> buffer{};
  auto received = co_await async::with_timeout(receive(socket, buffer), limit);
  // A receive cancelled by the limit may still come back, as aborted.
  if (!received || received->first == asio::error::operation_aborted) co_return Error("ip discovery timed out");
  if (received->first) co_return Error(received->first.message());
  co_return read_discovery_answer(std::span<const std::uint8_t>(buffer.data(), received->second));
}

}  // namespace kestrel::voice
