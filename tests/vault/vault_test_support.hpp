#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "vault/vault.hpp"

namespace kestrel::vault::test {

// Sets or unsets one environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A fresh folder made the config base (XDG_CONFIG_HOME), removed afterwards.
class ConfigFolder {
 public:
  ConfigFolder() : base_(make()), xdg_("XDG_CONFIG_HOME", base_.string()) {}
  ConfigFolder(const ConfigFolder&) = delete;
  ConfigFolder& operator=(const ConfigFolder&) = delete;
  ~ConfigFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(base_, ignored);
  }

  const std::filesystem::path& base() const { return base_; }
  std::filesystem::path current() const { return base_ / "kestrel" / "vault.json"; }
  std::filesystem::path legacy() const { return base_ / "tidewater" / "vault.json"; }

 private:
  static std::filesystem::path make() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrel-vault-XXXXXX").string();
    return ::mkdtemp(pattern.data());
  }

  std::filesystem::path base_;
  ScopedEnv xdg_;
};

// A fresh folder beside the config base, removed afterwards.
struct FolderAside {
  FolderAside() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrel-aside-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  FolderAside(const FolderAside&) = delete;
  FolderAside& operator=(const FolderAside&) = delete;
  ~FolderAside() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::filesystem::path path;
};

// A folder made read-only for the life of the object: plain permissions, and for a process
// that writes through them (root), the immutable flag as well.
class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(std::filesystem::path folder) : folder_(std::move(folder)) {
    ::chmod(folder_.c_str(), 0500);
    if (writable()) immutable_ = set_immutable(true);
  }
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
  ~ReadOnlyFolder() {
    if (immutable_) set_immutable(false);
    ::chmod(folder_.c_str(), 0700);
  }
  // True when a file can still be made in it: the test cannot show what it meant to.
  bool writable() const {
    const auto probe = folder_ / "probe";
    const int fd = ::open(probe.c_str(), O_CREAT | O_WRONLY, 0600);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
  }

 private:
  bool set_immutable(bool on) const {
    const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
  }

  std::filesystem::path folder_;
  bool immutable_ = false;
};

inline void write_file(const std::filesystem::path& path, const std::string& content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// A vault holding `accounts`, saved one by one as the program adds them.
inline Status seed(std::string_view password, const std::vector<Account>& accounts) {
  Vault vault;
  if (accounts.empty()) {
    // An empty list is what deleting the last account leaves.
    const Account only{"-", "-", "-", "-"};
    if (auto added = vault.save(password, AddAccount{only}); !added) return std::move(added).error();
    auto emptied = vault.save(password, DeleteAccount{only.user_id});
    if (!emptied) return std::move(emptied).error();
    return {};
  }
  for (const Account& account : accounts)
    if (auto added = vault.save(password, AddAccount{account}); !added) return std::move(added).error();
  return {};
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace kestrel::vault::test
