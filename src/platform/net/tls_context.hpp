#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/error/result.hpp"

namespace kestrel::net {

// The trust settings of client connections: TLS 1.2 or 1.3, the peer's certificate verified
// against the given roots, its name checked against the host. Copies share one context.
class TlsContext {
 public:
  // The operating system's roots (OpenSSL's default paths, which honour SSL_CERT_FILE).
  static Result<TlsContext> system_roots();
  // Only the given PEM certificates as roots: how tests trust their throwaway authority.
  static Result<TlsContext> with_roots(std::string_view pem);

  // The OpenSSL context (an ssl::context*), for the code of this module alone.
  void* native() const;

  struct Impl;

 private:
  explicit TlsContext(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
  std::shared_ptr<Impl> impl_;
};

// Asks the connection (an OpenSSL SSL*) to send SNI for a host name and to verify that the
// peer's certificate names the host (a DNS name, or an IP address for an address literal).
// For the TLS code of this module: the HTTPS client and the WebSocket client. Fails, and the
// connection must not go on, when the name is empty or cannot be set.
Status set_peer_name(void* ssl, const std::string& host, bool host_is_ip);

}  // namespace kestrel::net
