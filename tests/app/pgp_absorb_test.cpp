/*
 * Checks absorb_pgp_from, which reads one message's content for PGP material and records it on the
 * App. An armored public key goes into peer_keys, and an encrypted block that the App's own
 * identity can open goes into decrypted. The message itself is left unchanged.
 */
#include "app/pgp_absorb.hpp"

#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "pgp/seal.hpp"

namespace kestrel::app {
namespace {

using namespace testing;

// Keys go under the author's id, plaintexts under the message's id, and the message stays as
// it was.
TEST(AbsorbPgp, FillsTheAccountMapsFromOneMessage) {
  App app;
  app.identity = pgp::Identity::generate();
  const pgp::Identity peer = pgp::Identity::generate();

  types::Message published = message("m1", "c", user("peer", "pat"));
  published.content = "here is my key\n" + peer.armored_pubkey();
  absorb_pgp_from(app, published);
  ASSERT_TRUE(app.peer_keys.contains("peer"));
  EXPECT_TRUE(std::equal(app.peer_keys.at("peer").begin(), app.peer_keys.at("peer").end(),
                         peer.public_key().begin(), peer.public_key().end()));

  types::Message sealed = message("m2", "c", user("peer", "pat"));
  // The block is sealed to the App's own public key, so app.identity can open it.
  const auto block = pgp::encrypt(app.identity->public_key(), "hello there");
  ASSERT_TRUE(block);
  sealed.content = *block;
  const types::Message before = sealed;
  absorb_pgp_from(app, sealed);
  EXPECT_EQ(app.decrypted.at("m2"), "hello there");
  // The plaintext is kept only in the map; the message content is still the encrypted block.
  EXPECT_EQ(sealed, before);
  EXPECT_FALSE(app.decrypted.contains("peer"));
}

TEST(AbsorbPgp, WithoutAnIdentityNothingIsOpened) {
  App app;
  const pgp::Identity me = pgp::Identity::generate();
  types::Message sealed = message("m2", "c", user("peer", "pat"));
  sealed.content = *pgp::encrypt(me.public_key(), "hidden");
  // With app.identity unset, even a well-formed block leaves decrypted empty.
  absorb_pgp_from(app, sealed);
  EXPECT_TRUE(app.decrypted.empty());
}

}  // namespace
}  // namespace kestrel::app
