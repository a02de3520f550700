#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "platform/error/result.hpp"

namespace kestrel::vault {

// An open file descriptor, closed when this goes.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&&) = delete;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor();
  int get() const { return fd_; }

 private:
  int fd_;
};

// A regular file opened by `open_regular_file`, with its size when it was opened.
struct RegularFile {
  Descriptor fd;
  std::uintmax_t size = 0;
};

// Opens the file at `path` with `flags` (mode 0600 when O_CREAT makes it), never waiting: a FIFO,
// a device or a folder there is refused with "not a regular file: {path}" before a byte is read or
// written. The system's errors carry `context` as their outer message.
Result<RegularFile> open_regular_file(const std::filesystem::path& path, int flags, const std::string& context);

// A vault holds a few accounts in well under a kilobyte; anything this large is not one.
inline constexpr std::uintmax_t largest_vault_file = 1 << 20;

// True unless the file system says nothing is at `path` (a dangling link counts as present).
bool something_at(const std::filesystem::path& path);

// True when the file system says nothing is at `path` once links are followed: the file was
// moved away or deleted, or a link to it dangles. A path that cannot be examined is not gone.
bool gone(const std::filesystem::path& path);

// Where the chain of links that starts at `path` ends: `path` itself when it is no link or
// nothing is there, else the first path along the chain that is no link, whether anything is
// there or not. A relative link leads from its own folder. Fails with "{link}" and the system's
// error when a link cannot be read or the chain is longer than the system follows (40 links).
Result<std::filesystem::path> link_end(const std::filesystem::path& path);

// Whether opening the vault file follows a link at its path: a save opens the end of the chain
// it resolved, which must not have become a link since.
enum class AtPath { FollowLinks, NoLink };

// The whole vault file as UTF-8 text. Anything but a regular file is refused with "not a regular
// file: {path}" and a file larger than `largest_vault_file` with "vault file too large: {path}",
// both before any of it is read; other failures are "read {path}" with the system's error or
// "stream did not contain valid UTF-8" as cause.
Result<std::string> read_vault_file(const std::filesystem::path& path, AtPath links = AtPath::FollowLinks);

// When the file at `path` and its folder belong to this user, takes group and other access off
// them: a vault copied in with mode 0644 into a folder of 0755 becomes 0600 in 0700.
void make_private(const std::filesystem::path& path);

// Creates `folder` and every missing folder above it with mode 0700; folders that exist are
// left as they are. Fails with "mkdir {folder}" and the system's error as cause.
Status make_private_folders(const std::filesystem::path& folder);

// Replaces the file whole: the content goes to a temporary file beside it (mode 0600, closed on
// exec, named as `is_temporary_of` knows), is flushed to disk and renamed over `path`, so a
// failure part-way leaves the old file intact. A link at `path` would be replaced by the file:
// give the end of its chain (`link_end`). A failure is "{path}" with the system's error.
Status replace_file(const std::filesystem::path& path, std::string_view content);

// Whether `name` is that of a temporary file `replace_file` makes for `path`.
bool is_temporary_of(const std::filesystem::path& path, std::string_view name);

// Removes the temporary files of `path` left beside it by a save that was killed part-way; each
// holds a whole sealed vault, accounts deleted since included. Only while no save of `path`
// runs (under its SaveLock): a live save's file looks the same. A file that cannot be removed
// stays; the next tidy tries again.
void remove_stale_temporaries(const std::filesystem::path& path);

}  // namespace kestrel::vault
