/*
 * Checks how the TLS layer names and verifies peers and where it finds trusted authorities.
 * set_peer_name is fed good and bad host names on a bare OpenSSL handle. choose_root_source and
 * TlsContext::system_roots are fed settings built on temporary folders. A real handshake against a
 * fake service shows that a hashed directory lookup still checks the authority's key. Folder
 * supplies throwaway directories, and hashed_name gives the file name under which an authority
 * must be stored for that lookup to find it.
 */
#include "platform/net/tls_context.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/io_context.hpp>

#include "async/run_until_done.hpp"
#include "fake_service/fake_service.hpp"
#include "fake_service/test_pki.hpp"
#include "platform/net/https_client.hpp"

namespace kestrel::net {
namespace {

using ::testing::HasSubstr;
using testing::run_until_done;

TEST(SetPeerName, ANameThatCannotBeVerifiedStopsTheConnection) {
  // The context is released with SSL_CTX_free when the test returns, including after a failed
  // ASSERT, and each SSL below is released the same way at the end of its loop pass.
  std::unique_ptr<SSL_CTX, void (*)(SSL_CTX*)> context(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
  ASSERT_TRUE(context);
  const struct {
    std::string host;
    bool is_ip, accepted;
  } cases[] = {
      {"cdn.example", false, true},
      {"127.0.0.1", true, true},
      {"", false, false},
      {std::string("cdn.example\0.evil.test", 22), false, false},
      {"not an address", true, false},
  };
  // The fourth host is 22 bytes long: "cdn.example" (11), a NUL (1) and ".evil.test" (10). It is
  // built with an explicit length so the NUL stays inside it, and it is expected to be refused.
  // The last case flags text that is no address as an IP, which is also expected to be refused.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    std::unique_ptr<SSL, void (*)(SSL*)> ssl(SSL_new(context.get()), SSL_free);
    // The result is only tested for truth, so whatever set_peer_name returns must convert to true
    // on acceptance and false on refusal.
    EXPECT_EQ(bool(set_peer_name(ssl.get(), c.host, c.is_ip)), c.accepted);
  }
}

// A fresh folder of files, removed afterwards.
class Folder {
 public:
  // mkdtemp replaces the six X's in place, through the writable buffer that data() gives, and
  // creates the directory under that unique name.
  Folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrel-roots-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  // The error_code overload keeps remove_all from throwing out of the destructor, and it deletes
  // the folder together with every file added to it.
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  std::string path() const { return path_.string(); }
  // The temporary stream is flushed and closed at the end of the statement, so the file is
  // complete before any lookup reads it.
  void add(const std::string& name, const std::string& text) const { std::ofstream(path_ / name) << text; }

 private:
  std::filesystem::path path_;
};

// The name OpenSSL's directory lookup opens for an authority: its subject's hash, then ".0".
std::string hashed_name(const std::string& pem) {
  // The BIO reads the PEM text straight from memory, and both it and the certificate are freed on
  // return.
  std::unique_ptr<BIO, int (*)(BIO*)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
  std::unique_ptr<X509, void (*)(X509*)> cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr), X509_free);
  EXPECT_TRUE(cert);
  char name[16];
  // Eight zero-padded hex digits plus ".0" make 10 characters and the terminator, well inside the
  // 16-byte buffer; a hash of 0x1a2b gives "00001a2b.0".
  std::snprintf(name, sizeof name, "%08lx.0", cert ? X509_subject_name_hash(cert.get()) : 0ul);
  return name;
}

TEST(RootSource, ABundleInTheEnvironmentOrElseAHashedDirectoryIsSearched) {
  // The first folder holds one file in hashed-name form beside a bundle. The second holds only
  // names that miss that form. The third stays empty, and its path also anchors a name that does
  // not exist.
  Folder hashed, unhashed, empty;
  hashed.add("3513523f.0", "an authority");
  hashed.add("ca-certificates.crt", "a bundle");
  // Names the lookup never opens: a bundle, upper-case and short hashes, a revocation list, no
  // sequence number, a longer hash.
  for (const char* name : {"ca-certificates.crt", "3513523F.0", "3513523.0", "3513523f.r0", "3513523f.", "3513523f0.0"}) {
    unhashed.add(name, "not an authority");
  }
  const std::string missing = empty.path() + "/missing";
  const struct {
    const char* name;
    RootSettings settings;
    RootSource chosen;
  } cases[] = {
      {"a bundle named in the environment", {"/etc/roots.pem", hashed.path()}, RootSource::DefaultPaths},
      {"a hashed directory", {std::nullopt, hashed.path()}, RootSource::HashedDirectory},
      {"a hashed directory later in a list", {std::nullopt, missing + ":" + hashed.path()}, RootSource::HashedDirectory},
      {"a directory without hashed names", {std::nullopt, unhashed.path()}, RootSource::DefaultPaths},
      {"an empty directory", {std::nullopt, empty.path()}, RootSource::DefaultPaths},
      {"a missing directory", {std::nullopt, missing}, RootSource::DefaultPaths},
      {"a file in place of a directory", {std::nullopt, hashed.path() + "/3513523f.0"}, RootSource::DefaultPaths},
      {"no directory", {std::nullopt, ""}, RootSource::DefaultPaths},
  };
  // A bundle given as the first setting decides the source even when the directory is hashed. The
  // directory setting is a colon-separated list in which a missing entry is passed over. Any other
  // miss falls back to the default paths, including a plain file or an empty string.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(choose_root_source(c.settings), c.chosen);
    auto context = TlsContext::system_roots(c.settings);
    // Every setting must still yield a context, so a directory without usable names falls back
    // instead of failing.
    EXPECT_TRUE(context) << context.error().chain();
  }
}

// Through the directory lookup, against a real handshake: the server's authority found under its
// hash is trusted; another authority of the same name, found under the same hash, is refused by
// its key, so verification still bites.
TEST(SystemRoots, AHashedDirectoryTrustsTheAuthorityItHoldsAndNoOther) {
  boost::asio::io_context io;
  fake::FakeService fake;
  fake.route("GET", "/", fake::Reply{204, {}, "", {}, false, false, false, false});
  // A second authority for the same address, which the fake service does not use.
  const std::string stranger = fake::make_test_pki({}, {"127.0.0.1"}).ca_pem;
  // Both authorities must map to the same file name. Otherwise the second case would fail for a
  // missing file rather than for the key.
  ASSERT_EQ(hashed_name(stranger), hashed_name(fake.ca_pem()));
  const struct {
    const char* name;
    std::string authority;
    bool trusted;
  } cases[] = {
      {"the server's authority", fake.ca_pem(), true},
      {"another authority of the same name", stranger, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Folder roots;
    // Each case stores a single authority under its hashed name in a fresh folder, so the lookup
    // can find only that one.
    roots.add(hashed_name(c.authority), c.authority);
    const RootSettings settings{std::nullopt, roots.path()};
    // Confirms the folder is taken as a hashed directory before the handshake result depends on
    // it.
    ASSERT_EQ(choose_root_source(settings), RootSource::HashedDirectory);
    auto tls = TlsContext::system_roots(settings);
    ASSERT_TRUE(tls) << tls.error().chain();
    auto client = HttpsClient::create({"kestrel-test/1", *tls, {}});
    ASSERT_TRUE(client) << client.error().chain();
    auto response = run_until_done(io, client->send(Request::get(fake.origin() + "/")));
    if (c.trusted) {
      ASSERT_TRUE(response) << response.error().chain();
      EXPECT_EQ(response->status(), 204u);
    } else {
      ASSERT_FALSE(response);
      // The refusal shows up as OpenSSL's verification error text inside the error chain.
      EXPECT_THAT(response.error().chain(), HasSubstr("certificate verify failed"));
    }
  }
  EXPECT_EQ(fake.requests().size(), 1u);  // the refused handshake sent nothing
}

}  // namespace
}  // namespace kestrel::net
