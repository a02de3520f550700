#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "vault/vault.hpp"
#include "vault_test_support.hpp"

// A vault file that a sync tool, a backup script or a mistake moved away or replaced by
// something that is not a file: nothing is written, nothing waits, and the reason is told.
namespace kestrel::vault {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::ConfigFolder;
using test::read_file;
using test::write_file;

const std::vector<Account> three = {{"A", "1", "a", "ta"}, {"B", "2", "b", "tb"}, {"C", "3", "c", "tc"}};
const Account fourth{"D", "4", "d", "td"};
const Account from_legacy{"Old", "9", "old", "told"};

void make_fifo(const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path; }

// The text of a vault holding `accounts`, sealed with "pw".
std::string sealed_text(const std::vector<Account>& accounts) {
  const ConfigFolder elsewhere;
  EXPECT_TRUE(test::seed("pw", accounts));
  return read_file(elsewhere.current());
}

// What is at each path under `folder`, and what each regular file holds.
std::map<std::string, std::string> tree(const fs::path& folder) {
  std::map<std::string, std::string> found;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
    const auto name = fs::relative(it->path(), folder).string();
    const auto status = it->symlink_status();
    if (fs::is_symlink(status)) found[name] = "link to " + fs::read_symlink(it->path()).string();
    else if (fs::is_regular_file(status)) found[name] = read_file(it->path());
    else if (fs::is_directory(status)) found[name] = "folder";
    else found[name] = "other";
  }
  return found;
}

// Runs `call` with a time limit. A read that waits on a FIFO is let go by opening the FIFO's
// other end, so a failing test still ends.
template <class T>
std::optional<T> within_time(std::function<T()> call, const fs::path& fifo) {
  auto running = std::async(std::launch::async, std::move(call));
  if (running.wait_for(5s) == std::future_status::ready) return running.get();
  // The reader wakes to an end of file once the writer has come and gone.
  if (const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK); writer >= 0) ::close(writer);
  running.wait();
  return std::nullopt;
}

struct Replacement {
  const char* name;
  // Puts something else in the place of the vault file; `aside` is a folder outside the config base.
  std::function<void(const ConfigFolder&, const fs::path& aside)> arrange;
  std::string told;  // {path} stands for the vault file's path
};

std::string with_path(std::string text, const fs::path& path) {
  if (const auto at = text.find("{path}"); at != std::string::npos) text.replace(at, 6, path.string());
  return text;
}

const std::vector<Replacement>& replacements() {
  static const std::vector<Replacement> all = {
      {"moved away",
       [](const ConfigFolder& c, const fs::path& aside) { fs::rename(c.current(), aside / "vault.json"); },
       "the vault file is gone: {path}"},
      {"its folder moved away",
       [](const ConfigFolder& c, const fs::path& aside) { fs::rename(c.current().parent_path(), aside / "kestrel"); },
       "the vault file is gone: {path}"},
      {"a link left dangling",
       [](const ConfigFolder& c, const fs::path& aside) {
         fs::rename(c.current(), aside / "vault.json");
         fs::create_symlink(aside / "nowhere", c.current());
       },
       "the vault file is gone: {path}"},
      {"a FIFO",
       [](const ConfigFolder& c, const fs::path&) {
         fs::remove(c.current());
         make_fifo(c.current());
       },
       "not a regular file: {path}"},
      {"a folder",
       [](const ConfigFolder& c, const fs::path&) {
         fs::remove(c.current());
         fs::create_directory(c.current());
       },
       "not a regular file: {path}"},
      {"a link to a FIFO",
       [](const ConfigFolder& c, const fs::path& aside) {
         make_fifo(aside / "fifo");
         fs::remove(c.current());
         fs::create_symlink(aside / "fifo", c.current());
       },
       "not a regular file: {path}"},
  };
  return all;
}

// A folder beside the config base, removed afterwards.
struct Aside {
  Aside() {
    std::string pattern = (fs::temp_directory_path() / "kestrel-aside-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~Aside() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  fs::path path;
};

TEST(ReplacedVault, ASaveAfterTheUnlockedFileWasReplacedWritesNothingAndSaysWhy) {
  for (const Replacement& r : replacements()) {
    SCOPED_TRACE(r.name);
    ConfigFolder config;
    Aside aside;
    ASSERT_TRUE(test::seed("pw", three));
    // A legacy file is there too: it must not stand in for the file that went.
    write_file(config.legacy(), sealed_text({from_legacy}));

    Vault vault;
    ASSERT_EQ(vault.unlock("pw").value(), three);
    r.arrange(config, aside.path);
    const auto before = tree(config.base());
    const auto before_aside = tree(aside.path);

    const fs::path fifo = fs::is_symlink(fs::symlink_status(config.current())) ? aside.path / "fifo" : config.current();
    for (const Change& change : {Change(AddAccount{fourth}), Change(DeleteAccount{"2"})}) {
      const auto saved = within_time<Result<std::vector<Account>>>([&] { return vault.save("pw", change); }, fifo);
      if (!saved) {
        ADD_FAILURE() << "the save waited on what is at the vault's path";
        break;
      }
      if (*saved) {
        ADD_FAILURE() << "saved over what is at the vault's path";
        break;
      }
      EXPECT_EQ(saved->error().chain(), with_path(r.told, config.current()));
      EXPECT_EQ(tree(config.base()), before) << "nothing written, nothing made";
    }
    EXPECT_EQ(tree(aside.path), before_aside) << "what was moved away is left alone";
  }
}

TEST(ReplacedVault, UnlockRefusesWhatIsNotARegularFileWithoutWaitingOnIt) {
  for (const Replacement& r : replacements()) {
    if (std::string(r.told).starts_with("the vault file is gone")) continue;  // unlock then reads the legacy path
    SCOPED_TRACE(r.name);
    ConfigFolder config;
    Aside aside;
    ASSERT_TRUE(test::seed("pw", three));
    r.arrange(config, aside.path);
    const auto before = tree(config.base());

    const fs::path fifo = fs::is_symlink(fs::symlink_status(config.current())) ? aside.path / "fifo" : config.current();
    const auto opened = within_time<Result<std::vector<Account>>>([] { return unlock("pw"); }, fifo);
    if (!opened) {
      ADD_FAILURE() << "the unlock waited on what is at the vault's path";
      continue;
    }
    ASSERT_FALSE(*opened);
    EXPECT_EQ(opened->error().chain(), with_path(r.told, config.current()));
    EXPECT_EQ(tree(config.base()), before);
  }
}

TEST(ReplacedVault, ADeviceIsRefusedAndItsModeLeftAlone) {
  ConfigFolder config;
  ASSERT_TRUE(test::seed("pw", three));
  const fs::path device = config.base() / "null";
  if (::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) GTEST_SKIP() << "no device nodes here";
  ::chmod(device.c_str(), 0666);
  const int usable = ::open(device.c_str(), O_RDONLY);
  if (usable < 0) GTEST_SKIP() << "device nodes do not open here";
  ::close(usable);
  fs::remove(config.current());
  fs::create_symlink(device, config.current());

  const auto opened = unlock("pw");
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().chain(), "not a regular file: " + config.current().string());
  struct stat found {};
  ASSERT_EQ(::stat(device.c_str(), &found), 0);
  EXPECT_EQ(found.st_mode & 0777, 0666u) << "the unlock takes foreign access off a vault, never off a device";
}

TEST(ReplacedVault, ALockFileThatIsNotAFileFailsTheSave) {
  ConfigFolder config;
  ASSERT_TRUE(test::seed("pw", three));
  fs::path lock = config.current();
  lock += ".lock";
  fs::remove(lock);
  make_fifo(lock);
  const auto before = read_file(config.current());

  Vault vault;
  const auto saved = within_time<Result<std::vector<Account>>>([&] { return vault.save("pw", AddAccount{fourth}); }, lock);
  ASSERT_TRUE(saved);
  ASSERT_FALSE(*saved);
  EXPECT_EQ(saved->error().chain(), "not a regular file: " + lock.string());
  EXPECT_EQ(read_file(config.current()), before);
}

// The legacy file unlocked, the current one saved since by another process: a save goes on from
// the current file; once both have gone, it is refused.
TEST(ReplacedVault, AfterALegacyUnlockTheSaveFollowsTheCurrentFileElseRefuses) {
  ConfigFolder config;
  write_file(config.legacy(), sealed_text({from_legacy}));

  Vault mine;
  ASSERT_EQ(mine.unlock("pw").value(), std::vector<Account>{from_legacy});
  Vault theirs;
  ASSERT_TRUE(theirs.unlock("pw"));
  ASSERT_TRUE(theirs.save("pw", AddAccount{three[0]}));
  EXPECT_EQ(mine.save("pw", AddAccount{three[1]}).value(), (std::vector<Account>{from_legacy, three[0], three[1]}));

  Vault late;
  fs::remove(config.current());
  ASSERT_TRUE(late.unlock("pw"));
  fs::remove(config.legacy());
  const auto saved = late.save("pw", AddAccount{fourth});
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().chain(), "the vault file is gone: " + config.legacy().string());
  EXPECT_FALSE(fs::exists(config.current()));
}

}  // namespace
}  // namespace kestrel::vault
