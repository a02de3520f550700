/*
 * Checks that Identity derives its public half from a given secret as X25519 predicts, and that
 * fresh identities differ. It also checks the exact armoured form of a public key. Last,
 * cipher_key_with must agree in both directions yet refuse peers whose shared secret would be all
 * zeros. Fixed secrets come through from_hex, so the expected key and armour are pinned bytes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "pgp/armor.hpp"
#include "pgp/identity.hpp"
#include "pgp_test_support.hpp"

namespace kestrel::pgp {
namespace {

using test::from_hex;

TEST(Identity, PublicHalfIsX25519OfTheBasePoint) {
  // RFC 7748, section 6.1: Alice's key pair.
  const auto secret = from_hex<32>("7707424a079a42c75475c4f8a03391df5bd0a774af47a81c34a6d18b90bf13eb");
  const auto identity = Identity::from_secret(secret);
  EXPECT_EQ(identity.public_key(),
            from_hex<32>("8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a"));
}

TEST(Identity, GeneratedIdentitiesDiffer) {
  const auto a = Identity::generate();
  const auto b = Identity::generate();
  EXPECT_NE(a.public_key(), b.public_key());
  // A zero key would mean generate left the key unset; comparing two draws alone would not catch
  // two equal zero keys.
  EXPECT_NE(a.public_key(), PublicKey{});
}

TEST(Identity, ArmouredPublicKeyHasTheFixedThreeLines) {
  const auto identity = Identity::from_secret(
      from_hex<32>("7707424a079a42c75475c4f8a03391df5bd0a774af47a81c34a6d18b90bf13eb"));
  // Fingerprint: the first 8 bytes of SHA-256 of the public key.
  EXPECT_EQ(identity.armored_pubkey(),
            "-----BEGIN KT-PGP PUBKEY 300c9c9603b92a4b-----\n"
            "hSDwCYkwp1R0i33ctD73Wg2/Og0mOBr066SpjqqbTmo=\n"
            "-----END KT-PGP PUBKEY-----");
}

TEST(Identity, CipherKeyIsSymmetricAndRefusesBadPeers) {
  const auto alice = Identity::generate();
  const auto bob = Identity::generate();
  auto ab = alice.cipher_key_with(bob.public_key());
  auto ba = bob.cipher_key_with(alice.public_key());
  ASSERT_TRUE(ab);
  ASSERT_TRUE(ba);
  // Each side reaches its key from its own secret and the other's public half, and the two keys
  // must match byte for byte over SecretKey's full size.
  EXPECT_TRUE(std::equal(ab->data(), ab->data() + crypto::SecretKey::size(), ba->data()));

  // The identity point and the order-8 point both give the all-zero shared secret.
  const std::array<std::uint8_t, 32> zero{};
  auto low_order = from_hex<32>("e0eb7a7c3b41b8ae1656e3faf19fc46ada098deb9c32b1fd866205165f49b800");
  EXPECT_FALSE(alice.cipher_key_with(zero));
  EXPECT_FALSE(alice.cipher_key_with(low_order));
}

}  // namespace
}  // namespace kestrel::pgp
