#include "gateway/endpoint.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace kestrel::gateway {
namespace {

// The test build turns endpoint overrides on; the normal build never reads the variable.
TEST(Endpoint, HostComesFromTheOverrideOnlyWhenSet) {
  ::unsetenv("KESTREL_GATEWAY_HOST");
  EXPECT_EQ(gateway_host(), default_gateway_host);
  ::setenv("KESTREL_GATEWAY_HOST", "", 1);
  EXPECT_EQ(gateway_host(), default_gateway_host);
  ::setenv("KESTREL_GATEWAY_HOST", "127.0.0.1:8443", 1);
#ifdef KESTREL_ENDPOINT_OVERRIDES
  EXPECT_EQ(gateway_host(), "127.0.0.1:8443");
#else
  EXPECT_EQ(gateway_host(), default_gateway_host);
#endif
  ::unsetenv("KESTREL_GATEWAY_HOST");
}

}  // namespace
}  // namespace kestrel::gateway
