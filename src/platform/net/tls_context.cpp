#include "platform/net/tls_context.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include <boost/asio/ssl/context.hpp>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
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

// The names OpenSSL's directory lookup opens: the subject's hash in eight lower-case hex digits
// (it never asks for upper case), a dot and a sequence number (`3513523f.0`). Revocation lists
// (`.r0`) and the bundles beside them do not count.
bool is_hashed_name(std::string_view name) {
  constexpr std::size_t hash_digits = 8;
  if (name.size() < hash_digits + 2 || name[hash_digits] != '.') return false;
  const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  const auto is_hash_digit = [&](char c) { return is_digit(c) || (c >= 'a' && c <= 'f'); };
  const std::string_view hash = name.substr(0, hash_digits), sequence = name.substr(hash_digits + 1);
  return std::all_of(hash.begin(), hash.end(), is_hash_digit) && std::all_of(sequence.begin(), sequence.end(), is_digit);
}

bool holds_hashed_entries(const std::filesystem::path& directory) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
    if (is_hashed_name(it->path().filename().native())) return true;
  }
  return false;  // an unreadable directory offers nothing either
}

Result<std::shared_ptr<TlsContext::Impl>> load_system_roots(const RootSettings& settings) {
  auto impl = base_context();
  if (!impl) return std::move(impl).error();
  if (choose_root_source(settings) == RootSource::HashedDirectory) {
    if (SSL_CTX_load_verify_dir((*impl)->context.native_handle(), settings.cert_dir.c_str()) != 1) {
      return Error("cannot search the certificate directory " + settings.cert_dir).context("builder error");
    }
    return impl;
  }
  boost::system::error_code ec;
  (*impl)->context.set_default_verify_paths(ec);
  if (ec) return Error(ec.message()).context("builder error");
  return impl;
}

}  // namespace

RootSettings RootSettings::from_environment() {
  RootSettings settings;
  if (const char* file = std::getenv(X509_get_default_cert_file_env())) settings.cert_file = file;
  const char* dir = std::getenv(X509_get_default_cert_dir_env());
  settings.cert_dir = dir ? dir : X509_get_default_cert_dir();
  return settings;
}

RootSource choose_root_source(const RootSettings& settings) {
  if (settings.cert_file) return RootSource::DefaultPaths;
  std::string_view list = settings.cert_dir;
  while (!list.empty()) {
    const std::size_t end = std::min(list.find(':'), list.size());
    if (end > 0 && holds_hashed_entries(std::filesystem::path(list.substr(0, end)))) {
      return RootSource::HashedDirectory;
    }
    list.remove_prefix(std::min(end + 1, list.size()));
  }
  return RootSource::DefaultPaths;
}

Result<TlsContext> TlsContext::system_roots() {
  // Configured once for every connection of the process: a configured OpenSSL context serves
  // any number of connections on any thread, and the authorities a directory yields stay cached
  // in its store.
  static const Result<std::shared_ptr<Impl>> shared = load_system_roots(RootSettings::from_environment());
  if (!shared) return shared.error();
  return TlsContext(*shared);
}

Result<TlsContext> TlsContext::system_roots(const RootSettings& settings) {
  auto impl = load_system_roots(settings);
  if (!impl) return std::move(impl).error();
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

std::optional<std::string> verify_failure(void* connection) {
  const long result = SSL_get_verify_result(static_cast<SSL*>(connection));
  if (result == X509_V_OK) return std::nullopt;
  return std::string(X509_verify_cert_error_string(result));
}

}  // namespace kestrel::net
