/*
 * Tests sealing text to a recipient's public key and opening it again. encrypt_with takes the
 * sender identity and nonce explicitly, so one vector can pin the armoured output byte for byte,
 * while encrypt draws both fresh. blob_of strips the armour and decodes the body for decrypt_body
 * to open with the recipient's identity. error_of flattens a result's error chain so refusals
 * compare as plain strings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pgp/seal.hpp"
#include "pgp_test_support.hpp"
#include "platform/crypto/base64.hpp"

namespace kestrel::pgp {
namespace {

using crypto::base64_decode;
using crypto::base64_encode;

using test::from_hex;

// RFC 7748, section 6.1: Alice's and Bob's secrets.
Identity alice() {
  return Identity::from_secret(from_hex<32>("7707424a079a42c75475c4f8a03391df5bd0a774af47a81c34a6d18b90bf13eb"));
}
Identity bob() {
  return Identity::from_secret(from_hex<32>("5dafade0eaed6963904de9d7bc9a6208e7f665b912b9747ce6c2049c571ebee6"));
}

// Twelve bytes counting up from zero; fixing the nonce makes the whole block fixed, so the
// expected text can be written out.
constexpr Nonce counting_nonce{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

// The block body, without the armour lines.
std::vector<std::uint8_t> blob_of(const std::string& block) {
  const auto first = block.find('\n');
  const auto last = block.rfind('\n');
  // Takes the text strictly between the first and last line breaks, which is the base64 body when
  // it spans one line.
  return base64_decode(std::string_view(block).substr(first + 1, last - first - 1)).value();
}

std::string error_of(const Result<std::string>& result) {
  return result ? "(success)" : result.error().chain();
}

TEST(Seal, FixedVectorPinsTheBlobLayout) {
  // Made outside this code (Python's cryptography package): ephemeral Alice, recipient Bob,
  // key SHA-256 of the X25519 secret, blob = ephemeral public key, nonce, ciphertext and tag.
  const auto block = encrypt_with(alice(), counting_nonce, bob().public_key(), "h\xc3\xa9llo");
  ASSERT_TRUE(block) << block.error().chain();
  EXPECT_EQ(*block,
            "-----BEGIN KT-PGP MSG-----\n"
            "hSDwCYkwp1R0i33ctD73Wg2/Og0mOBr066SpjqqbTmoAAQIDBAUGBwgJCgu5eSeUtAYZNaF2x+OnNcep3gCDjgfN\n"
            "-----END KT-PGP MSG-----");
  // Bob's identity must open the pinned blob back to the same UTF-8 text, so decrypt_body reads
  // the layout encrypt_with writes.
  EXPECT_EQ(decrypt_body(bob(), blob_of(*block)).value(), "h\xc3\xa9llo");
}

TEST(Seal, SealedTextOpensForTheRecipientOnly) {
  const auto sealed = encrypt(bob().public_key(), "meet at noon");
  ASSERT_TRUE(sealed);
  EXPECT_EQ(decrypt_body(bob(), blob_of(*sealed)).value(), "meet at noon");
  EXPECT_EQ(error_of(decrypt_body(alice(), blob_of(*sealed))),
            "decryption failed — message not for this key");
}

TEST(Seal, EveryMessageHasItsOwnEphemeralKeyAndNonce) {
  const auto first = blob_of(encrypt(bob().public_key(), "same").value());
  const auto second = blob_of(encrypt(bob().public_key(), "same").value());
  ASSERT_EQ(first.size(), second.size());
  // The first 32 bytes are the ephemeral public key and the next 12 the nonce, per the pinned
  // layout; both must be fresh on every call, even for the same text.
  EXPECT_NE(std::vector(first.begin(), first.begin() + 32), std::vector(second.begin(), second.begin() + 32));
  EXPECT_NE(std::vector(first.begin() + 32, first.begin() + 44), std::vector(second.begin() + 32, second.begin() + 44));
}

TEST(Seal, EmptyTextGivesSixtyBytesThatOpenToEmptyText) {
  const auto block = encrypt(bob().public_key(), "").value();
  // 60 bytes encode to 60 / 3 × 4 = 80 base64 characters with no padding, all on the one body line
  // between the armour lines.
  EXPECT_EQ(block.size(), std::string("-----BEGIN KT-PGP MSG-----\n\n-----END KT-PGP MSG-----").size() + 80);
  const auto blob = blob_of(block);
  // With no plaintext, the ciphertext and tag together take 60 − 32 − 12 = 16 bytes after the
  // ephemeral key and nonce.
  EXPECT_EQ(blob.size(), 60u);
  EXPECT_EQ(decrypt_body(bob(), blob).value(), "");
}

TEST(Seal, RefusedRecipientKeys) {
  const std::vector<std::uint8_t> identity_point(32, 0);
  const struct {
    const char* name;
    std::vector<std::uint8_t> key;
    std::string error;
  } cases[] = {
      {"empty", {}, "public key must be 32 bytes (got 0)"},
      {"31 bytes", std::vector<std::uint8_t>(31, 7), "public key must be 32 bytes (got 31)"},
      {"33 bytes", std::vector<std::uint8_t>(33, 7), "public key must be 32 bytes (got 33)"},
      // A low-order point would seal under a key anyone can compute.
      {"low order", identity_point, "encrypt: low-order public key"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole error chain is compared, so the exact wording is part of what is tested.
    EXPECT_EQ(error_of(encrypt(c.key, "secret")), c.error);
  }
}

TEST(Seal, BlobsThatDoNotOpen) {
  auto sealed = blob_of(encrypt(bob().public_key(), "hello").value());
  auto flipped = sealed;
  // The last byte lies in the tag at the end of the blob, so authentication must fail.
  flipped.back() ^= 1;
  auto low_order_ephemeral = sealed;
  // An all-zero ephemeral key is the identity point; opening must refuse it with the same message
  // as a wrong key.
  std::fill(low_order_ephemeral.begin(), low_order_ephemeral.begin() + 32, 0);
  // Made outside this code: Alice to Bob with the counting nonce, plaintext bytes ff fe.
  const auto not_utf8 = base64_decode(
      "hSDwCYkwp1R0i33ctD73Wg2/Og0mOBr066SpjqqbTmoAAQIDBAUGBwgJCgsuRDnAxk/67CuTcAE6oZDcZ/g=");
  const struct {
    const char* name;
    std::vector<std::uint8_t> blob;
    std::string error;
  } cases[] = {
      {"59 bytes", std::vector<std::uint8_t>(59, 1), "message too short"},
      {"empty", {}, "message too short"},
      {"one bit altered", flipped, "decryption failed — message not for this key"},
      {"truncated", std::vector(sealed.begin(), sealed.end() - 1), "decryption failed — message not for this key"},
      {"low-order ephemeral key", low_order_ephemeral, "decryption failed — message not for this key"},
      {"not UTF-8", not_utf8.value(), "utf-8: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto opened = decrypt_body(bob(), c.blob);
    ASSERT_FALSE(opened);
    // Only a prefix is compared, since the UTF-8 case carries the decoder's own text after "utf-8:
    // ".
    EXPECT_EQ(opened.error().chain().substr(0, c.error.size()), c.error);
    if (c.error == "utf-8: ") {
      EXPECT_GT(opened.error().chain().size(), c.error.size()) << "the decoder's message is kept";
    }
  }
}

}  // namespace
}  // namespace kestrel::pgp
