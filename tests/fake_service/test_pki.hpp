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

// The server certificate names the given DNS names and IP addresses (subjectAltName).
TestPki make_test_pki(const std::vector<std::string>& dns_names, const std::vector<std::string>& ip_addresses);

}  // namespace kestrel::fake
