#pragma once

#include <string>

struct ssl_st;

namespace kestrel::net {

// Makes the TLS handshake of `ssl` check the peer's certificate against `host`: an IP address
// against the certificate's addresses; a name against its DNS names (no partial wildcards),
// and sent as the server name (SNI), which is never sent for an address.
void set_peer_name(ssl_st* ssl, const std::string& host);

}  // namespace kestrel::net
