/*
 * Checks absorb_pgp_from, which reads armoured public-key blocks and sealed-message blocks out of
 * a message's text. Helpers build the armour by hand, and Account passes each text through the
 * call as one message with an author and an id. The tests then inspect which key is kept per
 * author and which plaintext is stored per message id. Identity::generate and encrypt supply real
 * keys and seals to open.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "pgp/absorb.hpp"
#include "platform/crypto/base64.hpp"
#include "support/data_file.hpp"
#include "pgp/seal.hpp"
#include "types/message.hpp"

namespace kestrel::pgp {
namespace {

using crypto::base64_decode;
using crypto::base64_encode;

std::vector<std::uint8_t> bytes(std::size_t count, std::uint8_t value) {
  return std::vector<std::uint8_t>(count, value);
}

// begin_rest is everything after "PUBKEY" on the opening line. The default carries a space and a
// hex field before the dashes, and passing "-----" alone leaves that field out. The body always
// sits on its own line between the markers.
std::string pubkey_text(const std::string& body, const std::string& begin_rest = " 0011223344556677-----") {
  return "-----BEGIN KT-PGP PUBKEY" + begin_rest + "\n" + body + "\n-----END KT-PGP PUBKEY-----";
}

// Wraps raw bytes exactly as given, so a test can build a message block of any length.
std::string sealed_text(const std::vector<std::uint8_t>& blob) {
  return "-----BEGIN KT-PGP MSG-----\n" + base64_encode(blob) + "\n-----END KT-PGP MSG-----";
}

// One account's end-to-end state, reading messages as event application does.
struct Account {
  // The last accepted key per author id.
  PeerKeys peer_keys;
  // The opened plaintext per message id.
  Decrypted decrypted;
  // Left empty, nothing can be opened.
  std::optional<Identity> identity;

  // The channel is always "c1", and author and id default to "42" and "m1", which the checks below
  // look up.
  void read(const std::string& content, const std::string& author = "42", const std::string& id = "m1") {
    types::Message message;
    message.id = id;
    message.channel_id = "c1";
    message.author.id = author;
    message.content = content;
    absorb_pgp_from(peer_keys, decrypted, identity, message);
  }
};

TEST(AbsorbKeys, OwnArmouredKeyRoundTrips) {
  Account me;
  me.identity = Identity::generate();
  me.read(me.identity->armored_pubkey(), "me");
  ASSERT_EQ(me.peer_keys.size(), 1u);
  const auto& stored = me.peer_keys.at("me");
  // The stored key is exactly the identity's public key bytes, filed under the author id.
  EXPECT_EQ(stored, std::vector<std::uint8_t>(me.identity->public_key().begin(), me.identity->public_key().end()));
}

TEST(AbsorbKeys, WhichKeyStays) {
  std::vector<std::uint8_t> order_one = bytes(32, 0);
  // Little-endian 1: the first byte is 1 and the other 31 are zero. It serves as one of the
  // small-order values the cases expect skipped.
  order_one[0] = 1;
  // A point of order 8 on Curve25519, little-endian.
  const std::vector<std::uint8_t> order_eight = {
      0xe0, 0xeb, 0x7a, 0x7c, 0x3b, 0x41, 0xb8, 0xae, 0x16, 0x56, 0xe3, 0xfa, 0xf1, 0x9f, 0xc4, 0x6a,
      0xda, 0x09, 0x8d, 0xeb, 0x9c, 0x32, 0xb1, 0xfd, 0x86, 0x62, 0x05, 0x16, 0x5f, 0x49, 0xb8, 0x00};
  // one and two are 32-byte keys filled with 1 and 2, so each case can name the kept key by its
  // fill byte.
  const auto one = base64_encode(bytes(32, 1));
  const auto two = base64_encode(bytes(32, 2));
  const struct {
    const char* name;
    std::string content;
    std::optional<std::uint8_t> stored;  // the fill byte of the key left for the author
  } cases[] = {
      {"second of two wins", pubkey_text(one) + "\n" + pubkey_text(two), 2},
      {"31 bytes skipped, later block read", pubkey_text(base64_encode(bytes(31, 9))) + pubkey_text(two), 2},
      {"33 bytes skipped, later block read", pubkey_text(two) + pubkey_text(base64_encode(bytes(33, 9))), 2},
      {"bad Base64 skipped, later block read", pubkey_text("not base64!") + pubkey_text(one), 1},
      {"body broken over lines skipped", pubkey_text(one.substr(0, 20) + "\n" + one.substr(20)), std::nullopt},
      {"single-line block ends the scan",
       "-----BEGIN KT-PGP PUBKEY " + one + "-----END KT-PGP PUBKEY-----\n" + pubkey_text(two), std::nullopt},
      {"fingerprint not read", pubkey_text(one, "-----"), 1},
      {"missing end marker", "-----BEGIN KT-PGP PUBKEY x-----\n" + one, std::nullopt},
      {"markers are case-sensitive", "-----begin kt-pgp pubkey x-----\n" + one + "\n-----end kt-pgp pubkey-----",
       std::nullopt},
      {"text around the blocks ignored", "hello " + pubkey_text(one) + " and bye", 1},
      {"carriage returns tolerated",
       "-----BEGIN KT-PGP PUBKEY ab-----\r\n" + one + "\r\n-----END KT-PGP PUBKEY-----", 1},
      {"Unicode blanks trimmed", pubkey_text("\xc2\xa0" + one + "\xe3\x80\x80"), 1},
      // Keys of small order would show the peer as ready while every seal for them is refused.
      {"the zero point skipped, the earlier key stays", pubkey_text(one) + pubkey_text(base64_encode(bytes(32, 0))), 1},
      {"the point of order 8 skipped", pubkey_text(base64_encode(order_eight)), std::nullopt},
      {"a small-order point skipped before a good one", pubkey_text(base64_encode(order_one)) + pubkey_text(two), 2},
      // Bytes from 0x80 up once decoded as '/', so this was a key of 0xff bytes.
      {"a body of high bytes skipped", kestrel::test_files::data_text("pgp/data/public_key_block_high_bytes.txt"),
       std::nullopt},
  };
  // Only a body that decodes to exactly 32 bytes, on one line between separate marker lines,
  // counts. A bad block is passed over for later ones, but a begin marker sharing its line with
  // the key stops the scan. A later good block for the same author replaces an earlier one.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Account account;
    account.read(c.content);
    if (c.stored) {
      ASSERT_EQ(account.peer_keys.count("42"), 1u);
      EXPECT_EQ(account.peer_keys.at("42"), bytes(32, *c.stored));
    } else {
      EXPECT_TRUE(account.peer_keys.empty());
    }
    // None of these texts holds a message block, so nothing is ever decrypted.
    EXPECT_TRUE(account.decrypted.empty());
  }
}

TEST(AbsorbKeys, NewerMessageReplacesTheAuthorsKeyAndKeepsOthers) {
  Account account;
  account.read(pubkey_text(base64_encode(bytes(32, 1))), "a");
  account.read(pubkey_text(base64_encode(bytes(32, 2))), "b");
  account.read(pubkey_text(base64_encode(bytes(32, 3))), "a");
  // A message without blocks leaves the author's key as it was, so a's third key stands while b's
  // stays.
  account.read("no blocks here", "a");
  EXPECT_EQ(account.peer_keys.at("a"), bytes(32, 3));
  EXPECT_EQ(account.peer_keys.at("b"), bytes(32, 2));
}

TEST(AbsorbMessage, OpensForTheRecipientAndNotForTheSender) {
  Account sender;
  Account recipient;
  sender.identity = Identity::generate();
  recipient.identity = Identity::generate();
  // The block is sealed to the recipient's key only, so the sender cannot open it even with an
  // identity of its own.
  const auto block = encrypt(recipient.identity->public_key(), "over here").value();

  recipient.read("see: " + block + " (sealed)", "sender", "m7");
  sender.read(block, "sender", "m7");
  // The block is found amid surrounding text and stored under the message id m7.
  EXPECT_EQ(recipient.decrypted, (Decrypted{{"m7", "over here"}}));
  EXPECT_TRUE(sender.decrypted.empty());

  recipient.read(block, "sender", "m7");  // a second opening stores the same text again
  EXPECT_EQ(recipient.decrypted, (Decrypted{{"m7", "over here"}}));
}

TEST(AbsorbMessage, WhatIsStored) {
  Account account;
  account.identity = Identity::generate();
  const auto& key = account.identity->public_key();
  const auto other = Identity::generate();
  const auto for_us = encrypt(key, "first").value();
  const auto for_other = encrypt(other.public_key(), "not ours").value();
  // encrypt seals any bytes, so a peer can send a plaintext that is not UTF-8.
  const auto not_utf8 = encrypt(key, "\xff").value();
  const struct {
    const char* name;
    std::string content;
    std::optional<std::string> stored;
  } cases[] = {
      {"sealed to us", for_us, "first"},
      {"60-byte blob opens to empty text", encrypt(key, "").value(), ""},
      {"59-byte blob", sealed_text(bytes(59, 5)), std::nullopt},
      {"sealed to another key", for_other, std::nullopt},
      {"not UTF-8", not_utf8, std::nullopt},
      {"only the first block is tried", for_other + "\n" + for_us, std::nullopt},
      {"bad Base64", "-----BEGIN KT-PGP MSG-----\n!!!!\n-----END KT-PGP MSG-----", std::nullopt},
      {"single line", "-----BEGIN KT-PGP MSG----- x -----END KT-PGP MSG-----\n" + for_us, std::nullopt},
      {"no end marker", "-----BEGIN KT-PGP MSG-----\nAAAA", std::nullopt},
  };
  // encrypt of an empty text gives the 60-byte case, which opens, while a 59-byte blob stores
  // nothing. Only the first message block is tried, so one sealed to another key ahead of ours
  // stores nothing.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The same account serves every case, so plaintext from the previous case is cleared first.
    account.decrypted.clear();
    account.read(c.content, "42", "m1");
    if (c.stored) {
      EXPECT_EQ(account.decrypted, (Decrypted{{"m1", *c.stored}}));
    } else {
      EXPECT_TRUE(account.decrypted.empty());
    }
  }
}

TEST(AbsorbMessage, WithoutIdentityNothingIsOpenedButKeysAreStillRead) {
  Account account;
  const auto later = Identity::generate();
  // The key block comes first and a block sealed to another identity follows in the same text.
  const auto content = pubkey_text(base64_encode(bytes(32, 4))) + "\n" + encrypt(later.public_key(), "hi").value();
  account.read(content);
  // Keys are read even though the account holds no identity.
  EXPECT_EQ(account.peer_keys.at("42"), bytes(32, 4));
  EXPECT_TRUE(account.decrypted.empty());
}

}  // namespace
}  // namespace kestrel::pgp
