/*
 * Unit tests for the wire format and the Opus wrappers. seal_packet's layout and cipher are
 * checked directly against libsodium. open_packet is run on packets built the way the service
 * builds them, with CSRCs and a header extension, and on a set of damaged packets. The tests also
 * cover SendCounters' wraparound and one encode/decode round trip.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "voice/opus_codec.hpp"
#include "voice/rtp_packet.hpp"

namespace kestrel::voice {
namespace {

using Bytes = std::vector<std::uint8_t>;

SecretKey test_key() {
  SecretKey key{};
  // i * 7 + 1 wraps modulo 256 in the cast, so the key is never all zero.
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return key;
}

Bytes sealed(const Bytes& opus, std::uint32_t counter = 1) {
  auto packet = seal_packet({0x1234, 0xA1B2C3D4, 0xCAFEF00D}, opus, test_key(), counter);
  // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
  // returning void.
  EXPECT_TRUE(packet);
  return *packet;
}

TEST(SealPacket, WritesTheHeaderTheSealedAudioAndTheCounter) {
  const Bytes opus{1, 2, 3, 4, 5};
  const Bytes packet = sealed(opus, 0x01020304);
  // Five Opus bytes plus the 12-byte header, 16-byte tag and 4-byte counter give 37.
  ASSERT_EQ(packet.size(), opus.size() + 32);
  EXPECT_EQ(Bytes(packet.begin(), packet.begin() + 12),
            (Bytes{0x80, 0x78, 0x12, 0x34, 0xA1, 0xB2, 0xC3, 0xD4, 0xCA, 0xFE, 0xF0, 0x0D}));
  // The counter 0x01020304 is written big-endian as the last four bytes.
  EXPECT_EQ(Bytes(packet.end() - 4, packet.end()), (Bytes{1, 2, 3, 4}));
  EXPECT_NE(Bytes(packet.begin() + 12, packet.begin() + 17), opus) << "the audio is not in the clear";

  // Independently of open_packet: the nonce is the counter then 20 zeros, the additional data
  // the 12-byte header.
  std::uint8_t nonce[24] = {1, 2, 3, 4};
  Bytes plain(opus.size());
  unsigned long long plain_length = 0;
  // Ciphertext and tag start after the header and run to four bytes before the end: 37 - 16 = 21
  // bytes, 5 of audio and 16 of tag.
  ASSERT_EQ(crypto_aead_xchacha20poly1305_ietf_decrypt(plain.data(), &plain_length, nullptr, packet.data() + 12,
                                                       packet.size() - 16, packet.data(), 12, nonce,
                                                       test_key().data()),
            0);
  EXPECT_EQ(plain, opus);

  const auto opened = open_packet(packet, test_key());
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->ssrc, 0xCAFEF00Du);
  EXPECT_EQ(Bytes(opened->opus().begin(), opened->opus().end()), opus);
}

TEST(SendCounters, EachWrapsAtItsWidth) {
  // advance adds 1, 960 and 1; from these values each field lands exactly on its wrap point and
  // becomes 0.
  SendCounters counters{65535, 0xFFFFFFFFu - 959, 0xFFFFFFFFu};
  counters.advance();
  EXPECT_EQ(counters, (SendCounters{0, 0, 0}));
  counters.advance();
  EXPECT_EQ(counters, (SendCounters{1, 960, 1}));
}

// A packet sealed as the voice server seals it: CSRCs and a header extension, whose preamble is
// in the clear header and whose body is the front of the sealed part.
Bytes service_packet(std::uint8_t csrc_count, const Bytes& extension_body, const Bytes& opus,
                     const SecretKey& key = test_key()) {
  // The CSRC count goes in the low bits of the first byte; bytes 8–11 spell 0x3039, the 12345 the
  // test expects.
  Bytes header{static_cast<std::uint8_t>(0x90 | csrc_count), 0x78, 0, 7, 0, 0, 0, 9, 0, 0, 0x30, 0x39};
  for (std::uint8_t i = 0; i < 4 * csrc_count; ++i) header.push_back(i);
  // The extension length counts 32-bit words, big-endian, so the body must be a multiple of four
  // bytes.
  const auto words = static_cast<std::uint16_t>(extension_body.size() / 4);
  for (std::uint8_t b : {std::uint8_t{0xBE}, std::uint8_t{0xDE}, static_cast<std::uint8_t>(words >> 8),
                         static_cast<std::uint8_t>(words)})
    header.push_back(b);
  // The extension body is sealed together with the audio, ahead of it.
  Bytes plain = extension_body;
  plain.insert(plain.end(), opus.begin(), opus.end());
  const std::uint8_t counter[4] = {0, 0, 0, 42};
  std::uint8_t nonce[24] = {0, 0, 0, 42};
  Bytes packet = header;
  packet.resize(header.size() + plain.size() + 16);
  unsigned long long length = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(packet.data() + header.size(), &length, plain.data(), plain.size(),
                                             header.data(), header.size(), nullptr, nonce, key.data());
  packet.insert(packet.end(), counter, counter + 4);
  return packet;
}

TEST(OpenPacket, SkipsCsrcsAndTheExtensionAsTheServiceSealsThem) {
  const Bytes opus{0xF8, 0xFF, 0xFE};
  struct Case {
    const char* name;
    std::uint8_t csrcs;
    Bytes extension;
  };
  const Case cases[] = {
      {"two CSRCs and a one-word extension", 2, {0x10, 0xAA, 0xBB, 0xCC}},
      {"an extension without CSRCs", 0, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"an empty extension", 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case must yield the SSRC and exactly the Opus bytes, whatever was skipped before them.
    const auto opened = open_packet(service_packet(c.csrcs, c.extension, opus), test_key());
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->ssrc, 12345u);
    EXPECT_EQ(Bytes(opened->opus().begin(), opened->opus().end()), opus);
  }
}

TEST(OpenPacket, DropsWhatIsNotAnIntactVoicePacket) {
  const Bytes good = sealed({9, 9, 9});
  struct Case {
    const char* name;
    std::function<Bytes()> make;
  };
  const Case cases[] = {
      {"15 bytes", [&] { return Bytes(good.begin(), good.begin() + 15); }},
      {"empty", [] { return Bytes{}; }},
      {"version 1", [&] { Bytes p = good; p[0] = 0x40; return p; }},
      {"version 3", [&] { Bytes p = good; p[0] = 0xC0; return p; }},
      {"tampered tag", [&] { Bytes p = good; p[p.size() - 5] ^= 1; return p; }},
      {"tampered header", [&] { Bytes p = good; p[3] ^= 1; return p; }},
      {"tampered counter", [&] { Bytes p = good; p[p.size() - 1] ^= 1; return p; }},
      {"no room for the tag", [&] { return Bytes(good.begin(), good.begin() + 31); }},
      {"more CSRCs than bytes", [&] { Bytes p = good; p[0] = 0x8F; return p; }},
      {"an extension longer than the plaintext",
       [] { Bytes p = service_packet(0, {1, 2, 3, 4}, {7}); p[15] = 3; return p; }},
      {"another key", [] { SecretKey other{}; return service_packet(0, {}, {7}, other); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(open_packet(c.make(), test_key()));
  }
  EXPECT_TRUE(open_packet(good, test_key())) << "the untouched packet opens";
}

TEST(OpusCodec, AFrameEncodesAndDecodesToTwentyMilliseconds) {
  auto encoder = VoiceEncoder::create();
  auto decoder = VoiceDecoder::create();
  ASSERT_TRUE(encoder);
  ASSERT_TRUE(decoder);
  std::vector<std::int16_t> frame(frame_samples);
  for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::int16_t>((i % 100) * 200 - 10000);
  Bytes out(max_opus_packet);
  auto length = encoder->encode(frame, out);
  ASSERT_TRUE(length);
  ASSERT_GT(*length, 0u);
  std::vector<std::int16_t> decoded(frame_samples);
  // Decoding reports frames per channel, so one 20 ms frame gives frame_samples_per_channel.
  auto frames = decoder->decode(std::span(out).first(*length), decoded);
  ASSERT_TRUE(frames);
  EXPECT_EQ(*frames, frame_samples_per_channel);

  // Three 20 ms frames in one packet (code 3, count 3) do not fit the 20 ms buffer.
  EXPECT_FALSE(decoder->decode(Bytes{0xFB, 0x03, 0xF8, 0xF8, 0xF8}, decoded));
}

}  // namespace
}  // namespace kestrel::voice
