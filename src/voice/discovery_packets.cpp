// The bytes of address discovery, apart from the socket work, so that they build alone.
#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "platform/text/utf8.hpp"
#include "voice/ip_discovery.hpp"

namespace kestrel::voice {
namespace {

constexpr std::size_t address_at = 8;
constexpr std::size_t address_size = 64;
constexpr std::size_t port_at = 72;

}  // namespace

std::array<std::uint8_t, discovery_size> discovery_request(std::uint32_t ssrc) {
  std::array<std::uint8_t, discovery_size> request{};
  // Both requests start from all zeros; only bytes 1, 3 and 4 to 7 are set.
  request[1] = 1;
  request[3] = discovery_size - 4;
  // The SSRC goes in big-endian: 0x01020304 gives bytes 4 to 7 as 01 02 03 04.
  for (int i = 0; i < 4; ++i) request[4 + i] = static_cast<std::uint8_t>(ssrc >> (24 - 8 * i));
  return request;
}

Result<Discovered> read_discovery_answer(std::span<const std::uint8_t> answer) {
  if (answer.size() < discovery_size) {
    return Error(fmt::format("ip discovery: short response ({} bytes)", answer.size()));
  }
  const auto field = answer.subspan(address_at, address_size);
  // The address runs to the first zero byte, or fills all 64 bytes when the field has none.
  const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
  std::string address(field.begin(), end);
  if (auto valid = text::validate_utf8(address); !valid) return std::move(valid).error();
  // The port is big-endian: bytes 0x1F 0x90 give 8080.
  const auto port = static_cast<std::uint16_t>(answer[port_at] << 8 | answer[port_at + 1]);
  return Discovered{std::move(address), port};
}

}  // namespace kestrel::voice
