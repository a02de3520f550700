// Address discovery answers: a short answer is refused; otherwise the address is the field up
// to its first zero byte, valid UTF-8, and the port is bytes 72 and 73.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "voice/ip_discovery.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kestrel::voice;
  const std::vector<std::uint8_t> answer(data, data + size);
  const auto read = read_discovery_answer(answer);
  if (size < discovery_size) {
    if (read) std::abort();
    return 0;
  }
  if (!read) return 0;  // an address that is not UTF-8
  const auto field = std::span(answer).subspan(8, 64);
  const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
  const auto same = [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; };
  if (!std::equal(read->address.begin(), read->address.end(), field.begin(), end, same)) std::abort();
  if (read->port != (answer[72] << 8 | answer[73])) std::abort();
  return 0;
}
