/*
 * Checks that moving a SecretKey carries its bytes to the new key and leaves the source's bytes
 * all zero.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "platform/crypto/secret_key.hpp"

namespace kestrel::crypto {
namespace {

TEST(SecretKey, MovingLeavesZerosBehind) {
  SecretKey key;
  std::fill(key.data(), key.data() + SecretKey::size(), 0xab);
  SecretKey moved = std::move(key);
  // The moved-from key is read on purpose.
  EXPECT_TRUE(std::all_of(key.data(), key.data() + SecretKey::size(), [](auto b) { return b == 0; }));
  EXPECT_TRUE(std::all_of(moved.data(), moved.data() + SecretKey::size(), [](auto b) { return b == 0xab; }));
}

}  // namespace
}  // namespace kestrel::crypto
