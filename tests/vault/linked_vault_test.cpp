#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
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
    expected.insert("vault.json");
    EXPECT_EQ(names_in(repository.path), expected) << "no temporary file left, no lock file made there";
    EXPECT_EQ(names_in(config.current().parent_path()), (std::set<std::string>{"vault.json", "vault.json.lock"}))
        << "the lock stays beside the link, where every run takes it";
  }
}

}  // namespace
}  // namespace kestrel::vault
