/*
 * Tests unlocking and saving of the vault file. It checks the compact JSON layout, and checks
 * sealing by opening the file with libsodium directly. A table of malformed files pins the error
 * each one yields. Further tests cover file and folder permissions, the size limit, cleanup of
 * temporary files left by killed saves, and the legacy path, which is read but never written.
 */
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "vault/file_io.hpp"
#include "vault/save_lock.hpp"
#include "vault/vault.hpp"
#include "vault_test_support.hpp"

namespace kestrel::vault {
namespace {

using test::ConfigFolder;
using test::read_file;
using test::write_file;

// Made outside this code (Python's cryptography package): Argon2id (19456 KiB, 2 passes, 1 lane)
// over the password below with the salt 00..0f, ChaCha20-Poly1305 with the nonce 64..6f. The
// second account has its keys out of order and one extra key.
constexpr auto fixture_password = "  correct horse battery  ";
constexpr auto fixture_salt = "AAECAwQFBgcICQoLDA0ODw==";
constexpr auto fixture_nonce = "ZGVmZ2hpamtsbW5v";
constexpr auto fixture_ciphertext =
    "ZUVssHgs57xVHT6KN7IqnjZ8OjZJDGH9NJEGaUkNAyLkZwE1G2X1Ht3wMnL59GgV8foY1b9TYv4ycGPjTpdkHCYfwB7ek9QZ"
    "N7QUaViXka2+kGDH9KeKfPeF2G7/IYmHvF+tKxxd+bw4gIRa6UGAfAwfhlW9jJEfoG5gLDzBv3Z1GuIDSTVPPV+R1ea0ZCuj"
    "tIjeJVyAoFa3swqCDWpSs6qj4Nsp10WmQro07QPIm8O5eyaSg2fO1wYa";
// The same key and nonce over [{"label":"a","user_id":"1","username":"u"}]: no token.
constexpr auto fixture_ciphertext_without_token =
    "ZUVssHgs57xVHT6mdPdmyxk7JwdFNGHlOoJRNg4KLy7yK1p6Rnf8CZnjfh+fX23loA2YbC6d4D5G7TQn";

// Must equal exactly what fixture_ciphertext decrypts to, including the key order it was written
// in. The second username holds a two-byte UTF-8 sequence.
const std::vector<Account> fixture_accounts = {
    {"Main \"one\"", "80351110224678912", "nelly", "mfa.abc.def"},
    {"Alt", "2", "zo\xc3\xab", "tok2"},
};

// Builds the compact layout with no blanks. version is inserted raw, so callers can pass negative
// numbers or a quoted string. For example, ("1", "s", "n", "c") gives
// {"version":1,"salt":"s","nonce":"n","ciphertext":"c"}.
std::string vault_text(const std::string& version, const std::string& salt, const std::string& nonce,
                       const std::string& ciphertext) {
  return "{\"version\":" + version + ",\"salt\":\"" + salt + "\",\"nonce\":\"" + nonce +
         "\",\"ciphertext\":\"" + ciphertext + "\"}";
}

std::string fixture_text() { return vault_text("1", fixture_salt, fixture_nonce, fixture_ciphertext); }

// The leading and trailing blanks belong to the password, so the trimmed form must fail as a wrong
// password rather than as a damaged file.
TEST(Unlock, OpensAFileMadeElsewhereWithThePasswordAsTyped) {
  ConfigFolder config;
  write_file(config.current(), fixture_text());
  auto accounts = unlock(fixture_password);
  ASSERT_TRUE(accounts) << accounts.error().chain();
  EXPECT_EQ(*accounts, fixture_accounts);

  const auto trimmed = unlock("correct horse battery");
  ASSERT_FALSE(trimmed);
  EXPECT_EQ(trimmed.error().chain(), "wrong password");
}

struct Sealed {
  std::string salt, nonce, ciphertext;
};

// Pulls the three fields out of a written file, insisting on the exact compact layout.
std::optional<Sealed> parse_layout(const std::string& text) {
  // Salt is 22 characters plus "==", which is 24 base64 characters, or 16 bytes. Nonce is 16
  // unpadded characters, or 12 bytes. regex_match anchors the whole text, so any blank or trailing
  // newline fails.
  static const std::regex layout(
      R"re(\{"version":1,"salt":"([A-Za-z0-9+/]{22}==)","nonce":"([A-Za-z0-9+/]{16})","ciphertext":"([A-Za-z0-9+/]+={0,2})"\})re");
  std::smatch match;
  if (!std::regex_match(text, match, layout)) return std::nullopt;
  return Sealed{match[1], match[2], match[3]};
}

std::vector<unsigned char> from_base64(const std::string& text) {
  // Base64 decoding never yields more bytes than input characters, so text.size() is a safe upper
  // bound. resize then trims to the decoded length.
  std::vector<unsigned char> bytes(text.size());
  std::size_t length = 0;
  EXPECT_EQ(sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
                              nullptr, sodium_base64_VARIANT_ORIGINAL),
            0);
  bytes.resize(length);
  return bytes;
}

// Opens a written file with libsodium directly, as another program would.
std::string open_independently(const Sealed& sealed, const std::string& password) {
  const auto salt = from_base64(sealed.salt);
  const auto nonce = from_base64(sealed.nonce);
  const auto ciphertext = from_base64(sealed.ciphertext);
  // The key is derived with 2 passes and 19456 KiB, the same parameters used to make the fixture.
  // The salt is read as libsodium's 16-byte salt size.
  unsigned char key[32];
  EXPECT_EQ(crypto_pwhash(key, sizeof key, password.data(), password.size(), salt.data(), 2,
                          19456 * 1024, crypto_pwhash_ALG_ARGON2ID13),
            0);
  // The plaintext is the ciphertext less its 16-byte Poly1305 tag. No additional data is
  // authenticated.
  std::string plaintext(ciphertext.size() - 16, '\0');
  unsigned long long length = 0;
  EXPECT_EQ(crypto_aead_chacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(plaintext.data()),
                                                      &length, nullptr, ciphertext.data(),
                                                      ciphertext.size(), nullptr, 0, nonce.data(), key),
            0);
  return plaintext;
}

// Checks the key order label, user_id, username, token. It also checks that quotes and backslashes
// are escaped while non-ASCII text stays raw UTF-8.
TEST(Save, WritesTheCompactLayoutWithFieldsInDeclarationOrder) {
  // libsodium must be initialised before it is called directly here. A repeat call returns 1,
  // hence the check is >= 0.
  ASSERT_GE(sodium_init(), 0);
  ConfigFolder config;
  const std::vector<Account> accounts = {{"a \"q\" \\ \xc3\xa9", "1", "u", "t"}, {"b", "2", "v", "s"}};
  ASSERT_TRUE(test::seed(" pw ", accounts));

  const auto text = read_file(config.current());
  const auto sealed = parse_layout(text);
  ASSERT_TRUE(sealed) << text;
  EXPECT_EQ(open_independently(*sealed, " pw "),
            R"([{"label":"a \"q\" \\ é","user_id":"1","username":"u","token":"t"},)"
            R"({"label":"b","user_id":"2","username":"v","token":"s"}])");
}

// "[]" plus the 16-byte tag gives an 18-byte ciphertext.
TEST(Save, EmptyListSealsTwoCharacters) {
  ASSERT_GE(sodium_init(), 0);
  ConfigFolder config;
  ASSERT_TRUE(test::seed("pw", {}));
  const auto sealed = parse_layout(read_file(config.current()));
  ASSERT_TRUE(sealed);
  EXPECT_EQ(open_independently(*sealed, "pw"), "[]");
  EXPECT_EQ(unlock("pw").value(), std::vector<Account>{});
}

TEST(Save, EverySaveDrawsNewSaltAndNonce) {
  ConfigFolder config;
  ASSERT_TRUE(test::seed("pw", fixture_accounts));
  const auto first = parse_layout(read_file(config.current()));
  EXPECT_EQ(unlock("pw").value(), fixture_accounts);
  Vault vault;
  // The account is already listed, so the list stays the same. Any difference in the file can then
  // only come from fresh random values.
  ASSERT_TRUE(vault.save("pw", AddAccount{fixture_accounts[0]}));  // listed already: the same list
  const auto second = parse_layout(read_file(config.current()));
  EXPECT_EQ(unlock("pw").value(), fixture_accounts);

  ASSERT_TRUE(first && second);
  EXPECT_NE(first->salt, second->salt);
  EXPECT_NE(first->nonce, second->nonce);
  EXPECT_NE(first->ciphertext, second->ciphertext);
}

// The names in the vault's folder, sorted.
std::vector<std::string> folder_names(const ConfigFolder& config) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(config.current().parent_path()))
    names.push_back(entry.path().filename().string());
  // Sorted so the comparisons do not depend on directory iteration order.
  std::sort(names.begin(), names.end());
  return names;
}

// The lock file stays after a save.
const std::vector<std::string> vault_and_lock{"vault.json", "vault.json.lock"};

TEST(Save, MakesAPrivateFolderAndFileAndLeavesNoTemporaryFile) {
  ConfigFolder config;
  ::umask(022);
  ASSERT_TRUE(test::seed("pw", {fixture_accounts[0]}));
  const auto folder = config.current().parent_path();
  EXPECT_EQ(std::filesystem::status(folder).permissions(), std::filesystem::perms::owner_all);
  EXPECT_EQ(std::filesystem::status(config.current()).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  ASSERT_TRUE(test::seed("pw", {fixture_accounts[1]}));  // replacing keeps the mode
  EXPECT_EQ(std::filesystem::status(config.current()).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(folder_names(config), vault_and_lock);
}

TEST(Save, UncreatableFolderFailsWithMkdirAndWritesNothing) {
  ConfigFolder config;
  write_file(config.base() / "plain-file", "in the way");
  // Pointing the config base below a regular file makes creating the folder fail.
  test::ScopedEnv xdg("XDG_CONFIG_HOME", (config.base() / "plain-file" / "below").string());
  const auto saved = test::seed("pw", fixture_accounts);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().outer(), "mkdir " + (config.base() / "plain-file" / "below" / "kestrel").string());
  // Two messages: the outer one naming the folder, and the system's error as the cause.
  EXPECT_EQ(saved.error().messages().size(), 2u) << "the system's error is the cause";
  EXPECT_EQ(read_file(config.base() / "plain-file"), "in the way");
}

// A folder occupies the vault's path. The save is refused, the lock is still made beside it, and
// no temporary file is left.
TEST(Save, AFolderInThePlaceOfTheFileIsRefusedAndLeavesNoTemporaryFile) {
  ConfigFolder config;
  write_file(config.current() / "occupied", "x");
  const auto saved = test::seed("pw", fixture_accounts);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().chain(), "not a regular file: " + config.current().string());
  EXPECT_EQ(read_file(config.current() / "occupied"), "x");
  EXPECT_EQ(folder_names(config), vault_and_lock);
}

TEST(Unlock, BadFiles) {
  const std::string ct = fixture_ciphertext;
  const std::string damaged = "vault file damaged: {path}";
  const std::string any = "(any)";
  std::string flipped = ct;
  // Toggling one base64 character keeps the decoded length but changes one byte, so authentication
  // fails and the error is a wrong password, not damage.
  flipped[10] = flipped[10] == 'A' ? 'B' : 'A';
  // Expected byte counts follow from base64 lengths. "AAAA" decodes to 3 bytes. Twenty unpadded
  // characters decode to 15 bytes, and twenty with "==" to 13. Twenty-two with "==" decode to 16
  // bytes, exactly a tag, so decryption is attempted. Versions 0 and 7 are accepted, while 256, -1
  // and a quoted string are refused.
  const struct {
    const char* name;
    std::string content;
    std::string outer;  // empty: unlocks to the fixture's accounts; {path} stands for the file's
    std::string cause;  // the second message: none when empty, any one when `any`
  } cases[] = {
      {"version 7 reads like 1", vault_text("7", fixture_salt, fixture_nonce, ct), "", ""},
      {"extra key ignored",
       R"({"version":1,"comment":[1,{"a":null}],"salt":")" + std::string(fixture_salt) + R"(","nonce":")" +
           fixture_nonce + R"(","ciphertext":")" + ct + "\"}",
       "", ""},
      {"any key order, blanks around values",
       " {\n \"ciphertext\" : \"" + ct + "\" ,\"nonce\":\"" + fixture_nonce + "\",\t\"salt\":\"" +
           fixture_salt + "\",\"version\":0 }\n",
       "", ""},
      {"version 256", vault_text("256", fixture_salt, fixture_nonce, ct), "parse vault file", any},
      {"version -1", vault_text("-1", fixture_salt, fixture_nonce, ct), "parse vault file", any},
      {"version as string", vault_text("\"1\"", fixture_salt, fixture_nonce, ct), "parse vault file", any},
      {"version missing",
       R"({"salt":")" + std::string(fixture_salt) + R"(","nonce":")" + fixture_nonce + R"(","ciphertext":")" + ct + "\"}",
       "parse vault file", any},
      {"salt missing", R"({"version":1,"nonce":")" + std::string(fixture_nonce) + R"(","ciphertext":")" + ct + "\"}",
       "parse vault file", any},
      {"nonce missing", R"({"version":1,"salt":")" + std::string(fixture_salt) + R"(","ciphertext":")" + ct + "\"}",
       "parse vault file", any},
      {"ciphertext missing",
       R"({"version":1,"salt":")" + std::string(fixture_salt) + R"(","nonce":")" + fixture_nonce + "\"}",
       "parse vault file", any},
      {"salt twice",
       R"({"version":1,"salt":"AAAA","salt":")" + std::string(fixture_salt) + R"(","nonce":")" + fixture_nonce +
           R"(","ciphertext":")" + ct + "\"}",
       "parse vault file", any},
      {"text after the object", fixture_text() + "x", "parse vault file", any},
      {"not JSON", "vault", "parse vault file", any},
      {"salt broken across lines", vault_text("1", "AAECAwQFBgcI\\nCQoLDA0ODw==", fixture_nonce, ct), damaged,
       "decode salt"},
      {"salt unpadded", vault_text("1", "AAECAwQFBgcICQoLDA0ODw", fixture_nonce, ct), damaged, "decode salt"},
      {"nonce broken across lines", vault_text("1", fixture_salt, "ZGVmZ2hp\\r\\namtsbW5v", ct), damaged,
       "decode nonce"},
      {"ciphertext broken across lines", vault_text("1", fixture_salt, fixture_nonce, ct.substr(0, 40) + "\\n" + ct.substr(40)),
       damaged, "decode ciphertext"},
      {"salt of 15 bytes", vault_text("1", "AAECAwQFBgcICQoLDA0O", fixture_nonce, ct), damaged,
       "salt is 15 bytes, not 16"},
      {"nonce of 13 bytes", vault_text("1", fixture_salt, "ZGVmZ2hpamtsbW5vcA==", ct), damaged,
       "nonce is 13 bytes, not 12"},
      {"ciphertext shorter than the tag", vault_text("1", fixture_salt, fixture_nonce, "AAAA"), damaged,
       "ciphertext is 3 bytes, shorter than its 16-byte tag"},
      {"ciphertext of the tag alone, altered", vault_text("1", fixture_salt, fixture_nonce, "AAAAAAAAAAAAAAAAAAAAAA=="),
       "wrong password", ""},
      {"ciphertext altered", vault_text("1", fixture_salt, fixture_nonce, flipped), "wrong password", ""},
      {"account without token", vault_text("1", fixture_salt, fixture_nonce, fixture_ciphertext_without_token),
       "parse accounts", any},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConfigFolder config;
    write_file(config.current(), c.content);
    const auto accounts = unlock(fixture_password);
    if (c.outer.empty()) {
      ASSERT_TRUE(accounts) << accounts.error().chain();
      EXPECT_EQ(*accounts, fixture_accounts);
    } else {
      ASSERT_FALSE(accounts);
      std::string outer = c.outer;
      // 6 is the length of "{path}".
      if (const auto at = outer.find("{path}"); at != std::string::npos) outer.replace(at, 6, config.current().string());
      EXPECT_EQ(accounts.error().outer(), outer) << accounts.error().chain();
      const auto& messages = accounts.error().messages();
      // An empty cause means exactly one message. `any` means at least a second message of any
      // text. Anything else must begin the second message.
      if (c.cause.empty()) EXPECT_EQ(messages.size(), 1u) << accounts.error().chain();
      else if (c.cause == any) EXPECT_GT(messages.size(), 1u) << accounts.error().chain();
      else EXPECT_TRUE(messages.size() > 1 && messages[1].starts_with(c.cause)) << accounts.error().chain();
    }
    // Every case, including the failures, must leave the file byte for byte.
    EXPECT_EQ(read_file(config.current()), c.content) << "unlock changes nothing on disk";
  }
}

TEST(Unlock, FileThatIsNotUtf8) {
  ConfigFolder config;
  write_file(config.current(), "{\"version\":1,\"salt\":\"\xff\"}");
  const auto accounts = unlock(fixture_password);
  ASSERT_FALSE(accounts);
  // Invalid UTF-8 is reported as a read error on the path, before any JSON parsing.
  EXPECT_EQ(accounts.error().chain(), "read " + config.current().string() + ": stream did not contain valid UTF-8");
}

TEST(Unlock, FilesThatCannotBeReadNameThePathAndTheReason) {
  ConfigFolder config;
  const std::string path = config.current().string();
  std::filesystem::create_directories(config.current());
  EXPECT_EQ(unlock(fixture_password).error().chain(), "not a regular file: " + path);
  std::filesystem::remove(config.current());

  // Refused from its size alone: not a byte of it is read, so it is never taken for text.
  write_file(config.current(), std::string(largest_vault_file + 1, '\xff'));
  // One byte over largest_vault_file is refused by its size alone.
  EXPECT_EQ(unlock(fixture_password).error().chain(), "vault file too large: " + path);
  write_file(config.current(), std::string(largest_vault_file, ' '));
  // A file of exactly largest_vault_file bytes of blanks is read, and then fails only as JSON.
  EXPECT_EQ(unlock(fixture_password).error().outer(), "parse vault file") << "1 MiB itself is read";
}

TEST(Unlock, TakesForeignAccessOffTheFileAndItsFolder) {
  namespace fs = std::filesystem;
  ConfigFolder config;
  write_file(config.current(), fixture_text());
  const auto folder = config.current().parent_path();
  // 0755 on the folder and 0644 on the file. The unlock must bring them to 0700 and 0600.
  fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(config.current(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                        fs::perms::others_read);
  ASSERT_TRUE(unlock(fixture_password));
  EXPECT_EQ(fs::status(config.current()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);

  // Whatever the outcome: a wrong password leaves no readable file behind either.
  fs::permissions(config.current(), fs::perms::others_read, fs::perm_options::add);
  // The permissions are tightened even though the unlock fails.
  EXPECT_FALSE(unlock("wrong"));
  EXPECT_EQ(fs::status(config.current()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST(Unlock, RemovesTheTemporaryFilesOfKilledSaves) {
  ConfigFolder config;
  write_file(config.current(), fixture_text());
  const auto folder = config.current().parent_path();
  // Files named "vault.json.tmp-" plus exactly six characters are treated as temporary files of
  // killed saves.
  for (const char* name : {"vault.json.tmp-Ab3xYz", "vault.json.tmp-000000"}) write_file(folder / name, fixture_text());
  // Not this program's: another prefix, another length, a folder.
  for (const char* name : {"notes.json.tmp-Ab3xYz", "vault.json.tmp-Ab3xYz9", "vault.json.tmp-"})
    write_file(folder / name, "kept");
  std::filesystem::create_directories(folder / "vault.json.tmp-folder");
  {
    const auto saving_elsewhere = SaveLock::take(config.current());
    // Holding the save lock stands in for another process's save under way, so the unlock must not
    // touch its temporary files.
    ASSERT_TRUE(saving_elsewhere);
    ASSERT_TRUE(unlock(fixture_password));
    EXPECT_TRUE(std::filesystem::exists(folder / "vault.json.tmp-Ab3xYz")) << "a save under way owns its file";
  }

  ASSERT_TRUE(unlock(fixture_password));
  // Only the two six-character temporary files are gone. The lock file now exists beside the
  // vault.
  EXPECT_EQ(folder_names(config), (std::vector<std::string>{"notes.json.tmp-Ab3xYz", "vault.json", "vault.json.lock",
                                                            "vault.json.tmp-", "vault.json.tmp-Ab3xYz9",
                                                            "vault.json.tmp-folder"}));

  // Before each save too, for a save killed after this process unlocked.
  write_file(folder / "vault.json.tmp-Q1w2E3", fixture_text());
  Vault vault;
  ASSERT_TRUE(vault.save(fixture_password, AddAccount{{"C", "3", "c", "t"}}));
  // A save removes a temporary file that appeared after the last unlock.
  EXPECT_FALSE(std::filesystem::exists(folder / "vault.json.tmp-Q1w2E3"));
}

TEST(Unlock, LegacyFileIsReadButNeverWritten) {
  ConfigFolder config;
  write_file(config.legacy(), fixture_text());
  EXPECT_EQ(unlock(fixture_password).value(), fixture_accounts);

  // A save changes the list it finds, here the legacy one, and writes it to the current place.
  Vault vault;
  ASSERT_TRUE(vault.save(fixture_password, DeleteAccount{fixture_accounts[1].user_id}));
  // The legacy file keeps its bytes. The save wrote its result to the current path.
  EXPECT_EQ(read_file(config.legacy()), fixture_text());
  EXPECT_EQ(unlock(fixture_password).value(), std::vector<Account>{fixture_accounts[0]});

  // Once the current file exists, a damaged one is reported rather than passed over.
  write_file(config.current(), "damaged");
  // Once the current file exists, a damaged one is an error and the readable legacy file is not
  // used in its place.
  EXPECT_EQ(unlock(fixture_password).error().outer(), "parse vault file");
}

TEST(Unlock, WithNoFileNamesTheLegacyPath) {
  ConfigFolder config;
  const auto accounts = unlock("pw");
  ASSERT_FALSE(accounts);
  EXPECT_EQ(accounts.error().outer(), "read " + config.legacy().string());
  // With neither file present, the outer message names the legacy path, and the system's error is
  // the second message.
  EXPECT_EQ(accounts.error().messages().size(), 2u);
}

}  // namespace
}  // namespace kestrel::vault
