/*
 * Generates, on each call, a P-256 certificate authority and a server certificate with OpenSSL and
 * returns them as PEM text. make_test_pki signs the authority with its own key, then builds the
 * server certificate with make_cert and add_extension and signs it with the authority's key, or
 * with its own key for SelfSigned; Expired moves its validity into the past. unique_ptr with
 * matching free functors owns every OpenSSL object, and check turns a failed step into
 * std::runtime_error.
 */
#include "fake_service/test_pki.hpp"

#include <cstdint>
#include <memory>
#include <stdexcept>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace kestrel::fake {
namespace {

// Deleters so unique_ptr calls the matching OpenSSL free on every exit path, including a throw
// from check.
struct KeyFree { void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); } };
struct CertFree { void operator()(X509* c) const { X509_free(c); } };
struct BioFree { void operator()(BIO* b) const { BIO_free(b); } };
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

Key make_key() {
  // EVP_EC_gen returns null on failure, and check turns that into an exception.
  Key key(EVP_EC_gen("P-256"));
  check(key != nullptr, "key generation");
  return key;
}

// issuer supplies the key identifier for authorityKeyIdentifier and cert the subject for
// subjectKeyIdentifier "hash"; for the authority both are the same certificate. X509_add_ext
// stores a copy, so the local extension is freed afterwards.
void add_extension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  check(ext != nullptr, "extension");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

Cert make_cert(EVP_PKEY* key, const std::string& common_name, X509* issuer) {
  Cert cert(X509_new());
  // The value 2 encodes X.509 version 3, which extensions need.
  X509_set_version(cert.get(), 2);
  std::uint64_t serial = 0;
  RAND_bytes(reinterpret_cast<unsigned char*>(&serial), sizeof serial);
  // Shifting right clears the top bit, which keeps the serial a positive value within 63 bits, and
  // OR-ing in 1 keeps it nonzero; a random 0 becomes 1.
  ASN1_INTEGER_set_uint64(X509_get_serialNumber(cert.get()), (serial >> 1) | 1);
  // Valid from an hour ago, so small clock differences don't make it not yet valid, until 30 days
  // ahead.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 30L * 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(common_name.c_str()),
                             -1, -1, 0);
  // With no issuer, the certificate names itself as issuer.
  X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
  return cert;
}

std::string to_pem(X509* cert) {
  std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_X509(bio.get(), cert);
  char* data = nullptr;
  // The BIO's memory has no terminating NUL, so the length from BIO_get_mem_data is used and the
  // text is copied before the BIO is freed.
  const long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(size));
}

std::string to_pem(EVP_PKEY* key) {
  std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(size));
}

}  // namespace

TestPki make_test_pki(const std::vector<std::string>& dns_names, const std::vector<std::string>& ip_addresses,
                      CertFault fault) {
  Key ca_key = make_key();
  Cert ca = make_cert(ca_key.get(), "kestrel test authority", nullptr);
  add_extension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE");
  add_extension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
  add_extension(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
  check(X509_sign(ca.get(), ca_key.get(), EVP_sha256()) > 0, "signing the authority");

  Key key = make_key();
  // With SelfSigned the server certificate has no link to the authority: it is its own issuer and
  // is signed by its own key.
  X509* issuer = fault == CertFault::SelfSigned ? nullptr : ca.get();
  EVP_PKEY* signer = fault == CertFault::SelfSigned ? key.get() : ca_key.get();
  // The common name is the first DNS name, or a fixed text when there are none.
  Cert cert = make_cert(key.get(), dns_names.empty() ? "kestrel test server" : dns_names.front(), issuer);
  if (fault == CertFault::Expired) {
    // Replaces make_cert's window with one from two days ago to one day ago, before signing.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -2L * 24 * 3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), -1L * 24 * 3600);
  }
  if (!issuer) issuer = cert.get();
  std::string names;
  // Appended piece by piece: "," + std::string(…) draws a false -Wstringop-overflow from g++ 12 at -O3.
  for (const auto& d : dns_names) names.append(names.empty() ? "" : ",").append("DNS:").append(d);
  for (const auto& ip : ip_addresses) names.append(names.empty() ? "" : ",").append("IP:").append(ip);
  add_extension(cert.get(), issuer, NID_basic_constraints, "critical,CA:FALSE");
  add_extension(cert.get(), issuer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
  add_extension(cert.get(), issuer, NID_ext_key_usage, "serverAuth");
  // Skipped for SelfSigned, where the issuer is the server certificate itself.
  if (fault != CertFault::SelfSigned) add_extension(cert.get(), issuer, NID_authority_key_identifier, "keyid");
  // With both lists empty there is no subjectAltName at all.
  if (!names.empty()) add_extension(cert.get(), issuer, NID_subject_alt_name, names);
  check(X509_sign(cert.get(), signer, EVP_sha256()) > 0, "signing the server certificate");

  // The order matches TestPki's fields: authority, server certificate, server key.
  return {to_pem(ca.get()), to_pem(cert.get()), to_pem(key.get())};
}

}  // namespace kestrel::fake
