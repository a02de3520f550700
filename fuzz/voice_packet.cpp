// Received voice packets: any datagram opens or is dropped, never read past its end; and a
// datagram sealed the service's way around the input's own clear header opens to exactly what
// was sealed, its Opus packet inside the plaintext.
#include <sodium.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "voice/rtp_packet.hpp"

namespace {

using kestrel::voice::SecretKey;

SecretKey fuzz_key() {
  SecretKey key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i + 1);
  return key;
}

// The input as a clear header (its length from its own first byte), a plaintext and a counter,
// sealed with the header as additional data; none when the input is too short for that.
std::vector<std::uint8_t> sealed_around(std::span<const std::uint8_t> input, const SecretKey& key,
                                        std::size_t& clear_size) {
  using namespace kestrel::voice;
  if (input.empty()) return {};
  clear_size = rtp_header_size + 4 * std::size_t{input[0] & 0x0Fu} + ((input[0] & 0x10u) != 0 ? 4 : 0);
  if (input.size() < clear_size + counter_size) return {};
  const auto clear = input.first(clear_size);
  const auto counter = input.last(counter_size);
  const auto plain = input.subspan(clear_size, input.size() - clear_size - counter_size);
  std::vector<std::uint8_t> datagram(clear.begin(), clear.end());
  datagram[0] = static_cast<std::uint8_t>((datagram[0] & 0x3F) | 0x80);  // version 2
  datagram.resize(clear_size + plain.size() + tag_size);
  std::array<std::uint8_t, crypto_aead_xchacha20poly1305_ietf_NPUBBYTES> nonce{};
  std::copy(counter.begin(), counter.end(), nonce.begin());
  unsigned long long sealed = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(datagram.data() + clear_size, &sealed, plain.data(), plain.size(),
                                             datagram.data(), clear_size, nullptr, nonce.data(), key.data());
  datagram.insert(datagram.end(), counter.begin(), counter.end());
  return datagram;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kestrel::voice;
  static const SecretKey key = fuzz_key();
  const std::span<const std::uint8_t> input(data, size);
  // Exactly the datagram's bytes, so that the sanitizer sees any read past its end.
  const std::vector<std::uint8_t> raw(input.begin(), input.end());
  if (auto opened = open_packet(raw, key); opened && opened->opus_offset > opened->plaintext.size()) std::abort();

  std::size_t clear_size = 0;
  const auto datagram = sealed_around(input, key, clear_size);
  if (datagram.empty()) return 0;
  const auto opened = open_packet(datagram, key);
  const std::size_t plain_size = datagram.size() - clear_size - tag_size - counter_size;
  const bool extension = (datagram[0] & 0x10) != 0;
  const std::size_t body = extension ? 4 * std::size_t{static_cast<std::uint16_t>(datagram[clear_size - 2] << 8 |
                                                                                   datagram[clear_size - 1])}
                                     : 0;
  if (body > plain_size) {
    if (opened) std::abort();  // an extension body longer than the plaintext is a broken packet
    return 0;
  }
  if (!opened || opened->opus_offset != body) std::abort();
  if (!std::equal(opened->plaintext.begin(), opened->plaintext.end(), input.begin() + static_cast<std::ptrdiff_t>(clear_size),
                  input.begin() + static_cast<std::ptrdiff_t>(clear_size + plain_size)))
    std::abort();
  const std::uint32_t ssrc = std::uint32_t{datagram[8]} << 24 | std::uint32_t{datagram[9]} << 16 |
                             std::uint32_t{datagram[10]} << 8 | datagram[11];
  if (opened->ssrc != ssrc) std::abort();
  return 0;
}
