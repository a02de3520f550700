/*
 * Sets how an OpenSSL connection's handshake checks the peer certificate against a host: an
 * address literal by IP, a name by DNS name without partial wildcards, with only names sent as
 * SNI.
 */
#include "platform/net/peer_name.hpp"

#include <boost/asio/ip/address.hpp>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace kestrel::net {

void set_peer_name(ssl_st* ssl, const std::string& host) {
  X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
  // The parsed address is discarded; only whether parsing failed matters, and a failure means the
  // host is a name.
  boost::system::error_code not_ip;
  (void)boost::asio::ip::make_address(host, not_ip);
  if (!not_ip) {
    X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str());
  } else {
    SSL_set_tlsext_host_name(ssl, host.c_str());
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size());
  }
}

}  // namespace kestrel::net
