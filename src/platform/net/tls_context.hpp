#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error/result.hpp"

namespace kestrel::net {

// Where the system's authorities come from. OpenSSL's default paths parse the bundle file whole
// as they load it (about 140 authorities, near 1 MB of heap for the process's life); a hashed
// directory (`<subject hash>.N` names, as update-ca-certificates keeps them) yields an authority
// only when a chain names it, with the same trust.
enum class RootSource { DefaultPaths, HashedDirectory };

// What the environment says about the system's authorities, as OpenSSL reads it.
struct RootSettings {
  std::optional<std::string> cert_file;  // SSL_CERT_FILE, when set
  std::string cert_dir;                  // SSL_CERT_DIR, else OpenSSL's built-in directory
  static RootSettings from_environment();
};

// A bundle named in SSL_CERT_FILE is taken as it stands (the default paths, as ever); otherwise
// the directory alone, when one of its entries (a `:`-separated list, as OpenSSL allows) holds
// hashed names. A directory that is missing, empty or not hashed gets the default paths, so that
// no machine loses its trust.
RootSource choose_root_source(const RootSettings& settings);

// The trust settings of client connections: TLS 1.2 or 1.3, the peer's certificate verified
// against the given roots, its name checked against the host. Copies share one context.
class TlsContext {
 public:
  // The operating system's roots as the process's environment finds them (choose_root_source),
  // configured once and shared by every connection.
  static Result<TlsContext> system_roots();
  // The operating system's roots as the given settings choose them: a context of its own. The
  // default paths, when chosen, read the environment themselves, as OpenSSL does.
  static Result<TlsContext> system_roots(const RootSettings& settings);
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

// Why the connection (an OpenSSL SSL*) refused the peer's certificate, in OpenSSL's words
// ("hostname mismatch", "certificate has expired"); none when the certificate was not refused.
// For a failed handshake, whose own error says only that verification failed.
std::optional<std::string> verify_failure(void* ssl);

}  // namespace kestrel::net
