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
#include <optional>
#include <string>
#include <utility>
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
using Aside = test::FolderAside;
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

// What is at each path under `folder`, and what each regular file holds. Nothing here follows a
// link: a loop of them would throw.
void add_tree(const fs::path& folder, const fs::path& top, std::map<std::string, std::string>& found) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    const auto name = entry.path().lexically_relative(top).string();
    const auto status = fs::symlink_status(entry.path());
    if (fs::is_symlink(status)) {
      found[name] = "link to " + fs::read_symlink(entry.path()).string();
    } else if (fs::is_regular_file(status)) {
      found[name] = read_file(entry.path());
    } else if (fs::is_directory(status)) {
      found[name] = "folder";
      add_tree(entry.path(), top, found);
    } else {
      found[name] = "other";
    }
  }
}

std::map<std::string, std::string> tree(const fs::path& folder) {
  std::map<std::string, std::string> found;
  add_tree(folder, folder, found);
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
  // {path} stands for the vault file's path, {aside} for the folder aside.
  std::string told_by_save;
  std::optional<std::string> told_by_unlock;  // none: unlock reads the legacy file instead
};

std::string with_paths(std::string text, const fs::path& path, const fs::path& aside) {
  for (const auto& [name, value] : {std::pair{std::string("{path}"), path}, std::pair{std::string("{aside}"), aside}})
    if (const auto at = text.find(name); at != std::string::npos) text.replace(at, name.size(), value.string());
  return text;
}

const std::vector<Replacement>& replacements() {
  static const std::vector<Replacement> all = {
      {"moved away",
       [](const ConfigFolder& c, const fs::path& aside) { fs::rename(c.current(), aside / "vault.json"); },
       "the vault file is gone: {path}", std::nullopt},
      {"its folder moved away",
       [](const ConfigFolder& c, const fs::path& aside) { fs::rename(c.current().parent_path(), aside / "kestrel"); },
       "the vault file is gone: {path}", std::nullopt},
      {"a link left dangling",
       [](const ConfigFolder& c, const fs::path& aside) {
         fs::rename(c.current(), aside / "vault.json");
         fs::create_symlink(aside / "nowhere", c.current());
       },
       "the vault file is gone: {path} links to {aside}/nowhere, where nothing is",
       "read {path}: No such file or directory"},
      {"a chain of links left dangling, the last one relative",
       [](const ConfigFolder& c, const fs::path& aside) {
         fs::rename(c.current(), aside / "vault.json");
         fs::create_symlink("moved/vault.json", aside / "last");
         fs::create_symlink(aside / "last", c.current());
       },
       "the vault file is gone: {path} links to {aside}/moved/vault.json, where nothing is",
       "read {path}: No such file or directory"},
      {"links in a loop",
       [](const ConfigFolder& c, const fs::path& aside) {
         fs::rename(c.current(), aside / "vault.json");
         fs::create_symlink(c.current(), aside / "loop");
         fs::create_symlink(aside / "loop", c.current());
       },
       "{path}: Too many levels of symbolic links", "read {path}: Too many levels of symbolic links"},
      {"a FIFO",
       [](const ConfigFolder& c, const fs::path&) {
         fs::remove(c.current());
         make_fifo(c.current());
       },
       "not a regular file: {path}", "not a regular file: {path}"},
      {"a folder",
       [](const ConfigFolder& c, const fs::path&) {
         fs::remove(c.current());
         fs::create_directory(c.current());
       },
       "not a regular file: {path}", "not a regular file: {path}"},
      {"a link to a FIFO",
       [](const ConfigFolder& c, const fs::path& aside) {
         make_fifo(aside / "fifo");
         fs::remove(c.current());
         fs::create_symlink(aside / "fifo", c.current());
       },
       // A save opens the end of the link, an unlock the link.
       "not a regular file: {aside}/fifo", "not a regular file: {path}"},
  };
  return all;
}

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
      EXPECT_EQ(saved->error().chain(), with_paths(r.told_by_save, config.current(), aside.path));
      EXPECT_EQ(tree(config.base()), before) << "nothing written, nothing made";
    }
    EXPECT_EQ(tree(aside.path), before_aside) << "what was moved away is left alone";
  }
}

TEST(ReplacedVault, UnlockRefusesWhatIsNotARegularFileWithoutWaitingOnIt) {
  for (const Replacement& r : replacements()) {
    if (!r.told_by_unlock) continue;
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
    EXPECT_EQ(opened->error().chain(), with_paths(*r.told_by_unlock, config.current(), aside.path));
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

// Accounts added while the file was away stay for the run and are written by the first save
// that succeeds once it is back, whatever that save changes; a delete refused meanwhile deletes
// nothing, one that succeeds removes an unsaved account too.
TEST(ReplacedVault, AddsRefusedWhileTheFileWasAwayAreWrittenByTheNextSaveThatSucceeds) {
  const Account fifth{"E", "5", "e", "te"};
  const Account sixth{"F", "6", "f", "tf"};
  struct Case {
    const char* name;
    Change next;
    std::vector<Account> saved;
  };
  const Case cases[] = {
      {"a delete", DeleteAccount{"2"}, {three[0], three[2], fourth, fifth}},
      {"an add", AddAccount{sixth}, {three[0], three[1], three[2], fourth, fifth, sixth}},
      {"the delete of an unsaved account", DeleteAccount{"4"}, {three[0], three[1], three[2], fifth}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConfigFolder config;
    Aside aside;
    ASSERT_TRUE(test::seed("pw", three));
    Vault vault;
    ASSERT_EQ(vault.unlock("pw").value(), three);
    fs::rename(config.current(), aside.path / "vault.json");
    EXPECT_FALSE(vault.save("pw", AddAccount{fourth}));
    EXPECT_FALSE(vault.save("pw", AddAccount{fifth}));
    EXPECT_FALSE(vault.save("pw", AddAccount{fourth}));  // added again: kept once
    EXPECT_FALSE(vault.save("pw", DeleteAccount{"5"}));
    EXPECT_EQ(vault.unsaved(), (std::vector<Account>{fourth, fifth}));

    fs::rename(aside.path / "vault.json", config.current());
    const auto saved = vault.save("pw", c.next);
    ASSERT_TRUE(saved) << saved.error().chain();
    EXPECT_EQ(*saved, c.saved);
    EXPECT_EQ(unlock("pw").value(), c.saved);
    EXPECT_EQ(vault.unsaved(), std::vector<Account>{});
  }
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
