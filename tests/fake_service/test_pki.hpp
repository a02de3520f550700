#pragma once

#include <string>
#include <vector>

namespace kestrel::fake {

// A throwaway certificate authority and one server certificate it signed, made fresh with
// OpenSSL for each run; all PEM text.
struct TestPki {
  std::string ca_pem;
  std::string server_cert_pem;
  std::string server_key_pem;
};

// What is wrong with the server certificate, for tests of refused certificates.
enum class CertFault {
  None,
  Expired,     // its validity ended a day ago
  SelfSigned,  // signed by its own key rather than the authority
};

// The server certificate names the given DNS names and IP addresses (subjectAltName).
TestPki make_test_pki(const std::vector<std::string>& dns_names, const std::vector<std::string>& ip_addresses,
                      CertFault fault = CertFault::None);

}  // namespace kestrel::fake
