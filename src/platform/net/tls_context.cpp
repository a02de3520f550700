#include "platform/net/tls_context.hpp"

#include <boost/asio/ssl/context.hpp>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace kestrel::net {

struct TlsContext::Impl {
  boost::asio::ssl::context context{boost::asio::ssl::context::tls_client};
};

namespace {

Result<std::shared_ptr<TlsContext::Impl>> base_context() {
  auto impl = std::make_shared<TlsContext::Impl>();
  if (SSL_CTX_set_min_proto_version(impl->context.native_handle(), TLS1_2_VERSION) != 1) {
    return Error("cannot require TLS 1.2").context("builder error");
  }
  impl->context.set_verify_mode(boost::asio::ssl::verify_peer);
  return impl;
}

Result<std::shared_ptr<TlsContext::Impl>> load_system_roots() {
  auto impl = base_context();
  if (!impl) return std::move(impl).error();
  boost::system::error_code ec;
  (*impl)->context.set_default_verify_paths(ec);
  if (ec) return Error(ec.message()).context("builder error");
  return impl;
}

}  // namespace

Result<TlsContext> TlsContext::system_roots() {
  // Loaded once for every connection of the process: the system's bundle is parsed whole as it
  // is loaded (about 140 authorities, near 0.9 MB of heap), and a configured OpenSSL context
  // serves any number of connections on any thread.
  static const Result<std::shared_ptr<Impl>> shared = load_system_roots();
  if (!shared) return shared.error();
  return TlsContext(*shared);
}

Result<TlsContext> TlsContext::with_roots(std::string_view pem) {
  auto impl = base_context();
  if (!impl) return std::move(impl).error();
  boost::system::error_code ec;
  (*impl)->context.add_certificate_authority(boost::asio::buffer(pem.data(), pem.size()), ec);
  if (ec) return Error(ec.message()).context("builder error");
  return TlsContext(std::move(*impl));
}

void* TlsContext::native() const { return &impl_->context; }

Status set_peer_name(void* connection, const std::string& host, bool host_is_ip) {
  // OpenSSL reads C strings: an empty name or one holding a NUL would verify nothing, or less
  // than the name, and every certificate a public authority signed would pass.
  if (host.empty() || host.find('\0') != std::string::npos) return Error("no host name to verify the peer against");
  SSL* ssl = static_cast<SSL*>(connection);
  X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
  bool set = false;
  if (host_is_ip) {
    set = X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) == 1;  // no SNI for addresses
  } else {
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    set = SSL_set_tlsext_host_name(ssl, host.c_str()) == 1 &&
          X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size()) == 1;
  }
  if (!set) return Error("the peer's name could not be set for verification: " + host);
  return {};
}

}  // namespace kestrel::net
