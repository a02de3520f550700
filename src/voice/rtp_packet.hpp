#pragma once

// One voice packet on the wire: an RTP header, the Opus packet sealed with XChaCha20-Poly1305
// and its tag, and the 4-byte nonce counter. Multi-byte fields are big-endian.
//
//   0      1      2..3      4..7       8..11   12..           end-20..end-4  end-4..end
//   0x80   0x78   sequence  timestamp  SSRC    sealed Opus    tag            nonce counter
//
// The nonce is the counter's 4 bytes followed by 20 zero bytes. Received packets may carry
// CSRCs and a header extension: the additional data is the whole clear header (12 bytes, the
// CSRCs and, with the extension bit, the extension's 4-byte preamble), and the extension's body
// is the front of the sealed part, skipped once it is opened.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/crypto/secret_key.hpp"
#include "platform/error/result.hpp"

namespace kestrel::voice {

// The one encryption mode calls use.
inline constexpr std::string_view voice_mode = "aead_xchacha20_poly1305_rtpsize";

// The call's media key, zeroed when released like every secret key.
using crypto::SecretKey;

inline constexpr std::size_t rtp_header_size = 12;
inline constexpr std::size_t tag_size = 16;
inline constexpr std::size_t counter_size = 4;
// What a sealed packet adds to its Opus packet.
inline constexpr std::size_t packet_overhead = rtp_header_size + tag_size + counter_size;

struct RtpHeader {
  std::uint16_t sequence = 0;
  std::uint32_t timestamp = 0;
  std::uint32_t ssrc = 0;
};

// The send loop's counters, advanced by each packet sent; each wraps at its width.
struct SendCounters {
  std::uint16_t sequence = 0;
  std::uint32_t timestamp = 0;
  std::uint32_t counter = 1;  // the nonce counter

  void advance() {
    ++sequence;
    timestamp += 960;  // one 20 ms frame at 48 kHz
    ++counter;
  }
  friend bool operator==(const SendCounters&, const SendCounters&) = default;
};

// The packet the send loop puts on the wire: version 2, payload type 120, no CSRC, no
// extension. Fails with "encrypt: {}" only when the cipher refuses the length.
Result<std::vector<std::uint8_t>> seal_packet(const RtpHeader& header, std::span<const std::uint8_t> opus,
                                              const SecretKey& key, std::uint32_t counter);

struct OpenedPacket {
  std::uint32_t ssrc = 0;
  std::vector<std::uint8_t> plaintext;
  std::size_t opus_offset = 0;  // where the Opus packet starts in the plaintext

  std::span<const std::uint8_t> opus() const { return std::span(plaintext).subspan(opus_offset); }
};

// Opens a received datagram; nothing for one that is not a version 2 packet, whose lengths do
// not add up, or whose tag does not verify.
std::optional<OpenedPacket> open_packet(std::span<const std::uint8_t> datagram, const SecretKey& key);

}  // namespace kestrel::voice
