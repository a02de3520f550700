#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "vault/vault.hpp"
#include "vault_test_support.hpp"

// A vault file that is a link into a folder elsewhere, as dotfile managers keep it in their
// repository: a save replaces the file the link leads to, in that file's own folder, and the
// link stays a link.
namespace kestrel::vault {
namespace {

namespace fs = std::filesystem;
using test::ConfigFolder;

const std::vector<Account> three = {{"A", "1", "a", "ta"}, {"B", "2", "b", "tb"}, {"C", "3", "c", "tc"}};
const Account fourth{"D", "4", "d", "td"};

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

struct Linking {
  const char* name;
  // Links the vault's path `link` to the file "vault.json" of `repository`.
  std::function<void(const fs::path& link, const fs::path& repository)> make;
  std::set<std::string> in_repository;  // what the repository holds besides the vault file
};

const Linking linkings[] = {
    {"an absolute link",
     [](const fs::path& link, const fs::path& repository) { fs::create_symlink(repository / "vault.json", link); },
     {}},
    {"a relative link",
     [](const fs::path& link, const fs::path& repository) {
       fs::create_symlink(fs::relative(repository / "vault.json", link.parent_path()), link);
     },
     {}},
    {"a link to a link, the second relative to its own folder",
     [](const fs::path& link, const fs::path& repository) {
       fs::create_symlink("vault.json", repository / "current");
       fs::create_symlink(repository / "current", link);
     },
     {"current"}},
};

TEST(LinkedVault, ASaveReplacesTheFileTheLinkLeadsToInItsOwnFolderAndKeepsTheLink) {
  for (const Linking& linking : linkings) {
    SCOPED_TRACE(linking.name);
    ConfigFolder config;
    test::FolderAside repository;  // a dotfile manager's
    ASSERT_TRUE(test::seed("pw", three));
    const fs::path file = repository.path / "vault.json";
    fs::rename(config.current(), file);
    linking.make(config.current(), repository.path);
    const fs::path link_text = fs::read_symlink(config.current());
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);

    Vault vault;
    ASSERT_EQ(vault.unlock("pw").value(), three);
    {
      // No temporary file can be made beside the link: a save that wrote one there fails.
      test::ReadOnlyFolder beside_the_link(config.current().parent_path());
      if (beside_the_link.writable()) std::puts("the link's folder stays writable here: only the rest is shown");
      const auto saved = vault.save("pw", AddAccount{fourth});
      ASSERT_TRUE(saved) << saved.error().chain();
      EXPECT_EQ(saved->size(), 4u);
    }

    ASSERT_TRUE(fs::is_symlink(fs::symlink_status(config.current()))) << "the link was replaced by a file";
    EXPECT_EQ(fs::read_symlink(config.current()), link_text);
    const std::vector<Account> four = {three[0], three[1], three[2], fourth};
    EXPECT_EQ(unlock("pw").value(), four) << "read through the link";
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_TRUE(S_ISREG(after.st_mode));
    EXPECT_NE(after.st_ino, before.st_ino) << "written in place, not replaced whole";
    EXPECT_EQ(after.st_mode & 0777, 0600u);
    std::set<std::string> expected = linking.in_repository;
    expected.insert({"vault.json", "vault.json.lock"});
    EXPECT_EQ(names_in(repository.path), expected)
        << "no temporary file left; the lock beside the file, where the runs of every folder linked to it take it";
    EXPECT_EQ(names_in(config.current().parent_path()), (std::set<std::string>{"vault.json", "vault.json.lock"}))
        << "the lock stays beside the link, where every run takes it";
  }
}

// Two config folders (two users' homes, or a second XDG_CONFIG_HOME) whose vaults link to one
// file, each used by a process of its own adding accounts at the same time: every account of
// both is kept, as with two processes on one path.
TEST(LinkedVault, SavesAtOnceFromTwoFoldersLinkedToOneFileKeepEveryAccount) {
  test::FolderAside repository;
  ConfigFolder first;  // the config base while the file is seeded
  ASSERT_TRUE(test::seed("pw", three));
  const fs::path file = repository.path / "vault.json";
  fs::rename(first.current(), file);
  fs::create_symlink(file, first.current());
  test::FolderAside second;
  fs::create_directories(second.path / "kestrel");
  fs::create_symlink(fs::relative(file, second.path / "kestrel"), second.path / "kestrel" / "vault.json");

  constexpr int each = 5;
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  const auto run = [&](const fs::path& base, const std::string& owner) -> pid_t {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    ::close(go[1]);
    char released;
    (void)!::read(go[0], &released, 1);  // both start when the pipe closes
    ::setenv("XDG_CONFIG_HOME", base.c_str(), 1);
    Vault vault;
    bool failed = !vault.unlock("pw");
    for (int n = 1; n <= each; ++n) {
      const std::string id = owner + std::to_string(n);
      failed = !vault.save("pw", AddAccount{{"label " + id, id, "user " + id, "token " + id}}) || failed;
    }
    std::_Exit(failed ? 1 : 0);
  };
  const pid_t a = run(first.base(), "a");
  const pid_t b = run(second.path, "b");
  ::close(go[0]);
  ::close(go[1]);
  for (const pid_t pid : {a, b}) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed in process " << pid;
  }

  const auto unlocked = unlock("pw");
  ASSERT_TRUE(unlocked) << unlocked.error().chain();
  std::vector<std::string> listed;
  for (const Account& account : *unlocked) listed.push_back(account.user_id);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"1", "2", "3", "a1", "a2", "a3", "a4", "a5", "b1", "b2", "b3", "b4", "b5"}));
}

}  // namespace
}  // namespace kestrel::vault
