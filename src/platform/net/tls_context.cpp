#include "platform/net/tls_context.hpp"

#include <boost/asio/ssl/context.hpp>
#include <openssl/err.h>
#include <openssl/ssl.h>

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

}  // namespace

Result<TlsContext> TlsContext::system_roots() {
  auto impl = base_context();
  if (!impl) return std::move(impl).error();
  boost::system::error_code ec;
  (*impl)->context.set_default_verify_paths(ec);
  if (ec) return Error(ec.message()).context("builder error");
  return TlsContext(std::move(*impl));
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

}  // namespace kestrel::net
