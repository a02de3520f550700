/*
 * Builds and opens sealed voice datagrams with libsodium's XChaCha20-Poly1305. seal_packet writes
 * the 12-byte header and puts the 4-byte counter at the end. It then encrypts the Opus packet into
 * the bytes between them, with the header as additional data. open_packet works out how long the
 * clear header is, decrypts the rest against it and skips any header-extension body. Both build
 * the 24-byte nonce the same way, from the trailing counter bytes, through nonce_from.
 */
#include "voice/rtp_packet.hpp"

#include <sodium.h>

#include <algorithm>

#include "platform/crypto/sodium.hpp"

namespace kestrel::voice {
namespace {

using Nonce = std::array<std::uint8_t, crypto_aead_xchacha20poly1305_ietf_NPUBBYTES>;
// These tie the header's size constants to the library's, so the layout arithmetic below fails to
// compile if they differ.
static_assert(crypto_aead_xchacha20poly1305_ietf_ABYTES == tag_size);
static_assert(crypto_aead_xchacha20poly1305_ietf_KEYBYTES == SecretKey::size());

void put_be16(std::uint8_t* at, std::uint16_t v) {
  at[0] = static_cast<std::uint8_t>(v >> 8);
  at[1] = static_cast<std::uint8_t>(v);
}
void put_be32(std::uint8_t* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}
std::uint16_t be16(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] << 8 | at[1]); }
std::uint32_t be32(const std::uint8_t* at) {
  return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 | at[3];
}

// The counter's bytes as they stand, then zeros.
Nonce nonce_from(const std::uint8_t* counter) {
  Nonce nonce{};
  std::copy_n(counter, counter_size, nonce.begin());
  return nonce;
}

}  // namespace

Result<std::vector<std::uint8_t>> seal_packet(const RtpHeader& header, std::span<const std::uint8_t> opus,
                                              const SecretKey& key, std::uint32_t counter) {
  crypto::ensure_sodium();
  std::vector<std::uint8_t> packet(packet_overhead + opus.size());
  // Version 2 with no padding, extension or CSRC, then payload type 120 with the marker bit clear.
  packet[0] = 0x80;
  packet[1] = 0x78;
  put_be16(&packet[2], header.sequence);
  put_be32(&packet[4], header.timestamp);
  put_be32(&packet[8], header.ssrc);
  std::uint8_t* counter_bytes = packet.data() + packet.size() - counter_size;
  put_be32(counter_bytes, counter);
  const Nonce nonce = nonce_from(counter_bytes);
  unsigned long long sealed = 0;
  // The ciphertext and its 16-byte tag exactly fill the bytes between the header and the counter,
  // because the packet was sized opus.size() + 32.
  if (crypto_aead_xchacha20poly1305_ietf_encrypt(packet.data() + rtp_header_size, &sealed, opus.data(), opus.size(),
                                                 packet.data(), rtp_header_size, nullptr, nonce.data(),
                                                 key.data()) != 0) {
    return Error("encrypt: the packet is too long for the cipher");
  }
  return packet;
}

std::optional<OpenedPacket> open_packet(std::span<const std::uint8_t> datagram, const SecretKey& key) {
  crypto::ensure_sodium();
  const std::size_t length = datagram.size();
  // The version check needs byte 0, and reading the SSRC needs at least 12 bytes; the length check
  // below is the tighter one.
  if (length < 16 || (datagram[0] & 0xC0) != 0x80) return std::nullopt;
  const bool extension = (datagram[0] & 0x10) != 0;
  const std::size_t csrcs = datagram[0] & 0x0F;
  // Example: two CSRCs and the extension bit give 12 + 8 + 4 = 24 clear bytes.
  const std::size_t clear = rtp_header_size + 4 * csrcs + (extension ? 4 : 0);
  // The clear header, at least a tag, and the counter must fit.
  if (clear + tag_size + counter_size > length) return std::nullopt;
  const std::size_t sealed = length - counter_size - clear;

  OpenedPacket opened;
  opened.ssrc = be32(&datagram[8]);
  // This cannot underflow, because the check above leaves sealed at least tag_size.
  opened.plaintext.resize(sealed - tag_size);
  const Nonce nonce = nonce_from(&datagram[length - counter_size]);
  unsigned long long plain = 0;
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(opened.plaintext.data(), &plain, nullptr, &datagram[clear], sealed,
                                                 datagram.data(), clear, nonce.data(), key.data()) != 0) {
    return std::nullopt;
  }
  if (extension) {
    // The preamble's second half counts the body in 32-bit words; a body longer than the
    // plaintext is a broken packet.
    const std::size_t body = 4 * std::size_t{be16(&datagram[clear - 2])};
    if (body > opened.plaintext.size()) return std::nullopt;
    opened.opus_offset = body;
  }
  return opened;
}

}  // namespace kestrel::voice
