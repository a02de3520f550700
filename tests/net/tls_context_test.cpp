#include "platform/net/tls_context.hpp"

#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include <memory>
#include <string>

namespace kestrel::net {
namespace {

TEST(SetPeerName, ANameThatCannotBeVerifiedStopsTheConnection) {
  std::unique_ptr<SSL_CTX, void (*)(SSL_CTX*)> context(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
  ASSERT_TRUE(context);
  const struct {
    std::string host;
    bool is_ip, accepted;
  } cases[] = {
      {"cdn.example", false, true},
      {"127.0.0.1", true, true},
      {"", false, false},
      {std::string("cdn.example\0.evil.test", 22), false, false},
      {"not an address", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    std::unique_ptr<SSL, void (*)(SSL*)> ssl(SSL_new(context.get()), SSL_free);
    EXPECT_EQ(bool(set_peer_name(ssl.get(), c.host, c.is_ip)), c.accepted);
  }
}

}  // namespace
}  // namespace kestrel::net
