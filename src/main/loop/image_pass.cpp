#include "main/loop/image_pass.hpp"

#include <algorithm>
#include <string_view>
#include <utility>
#include <variant>

#include "main/process/memory.hpp"

namespace kestrel::main {
namespace {

// The selected channel's image addresses, repeats included; views into `app`'s messages.
std::vector<std::string_view> shown_channel_images(const app::App& app) {
  std::vector<std::string_view> out;
  const types::Channel* channel = app.current_channel();
  if (channel == nullptr) return out;
  const auto messages = app.messages_by_channel.find(channel->id);
  if (messages == app.messages_by_channel.end()) return out;
  for (const types::Message& message : messages->second)
    for (const types::Attachment& attachment : message.attachments)
      if (attachment.is_image()) out.push_back(attachment.url);
  return out;
}

std::vector<std::string> without_entry(const app::App& app, const std::vector<std::string_view>& addresses) {
  std::vector<std::string> out;
  if (!app.settings.images_enabled) return out;
  for (std::string_view address : addresses)
    if (!app.images.contains(address)) out.emplace_back(address);
  return out;
}

void mark_wanted(app::App& app, std::string_view address, std::uint64_t pass) {
  const auto entry = app.images.find(address);
  if (entry == app.images.end()) return;
  if (auto* ready = std::get_if<app::ImageEntry::Ready>(&entry->second.kind)) ready->wanted_at = pass;
}

// Drops ready pictures not wanted by `pass`, least recently wanted first, until the rest fit
// in `budget` bytes; whether any went.
bool drop_unwanted(app::App& app, std::uint64_t pass, std::size_t budget) {
  using Entry = app::TextMap<app::ImageEntry>::iterator;
  std::vector<std::pair<const app::ImageEntry::Ready*, Entry>> others;
  std::size_t bytes = 0;
  for (Entry entry = app.images.begin(); entry != app.images.end(); ++entry) {
    const auto* ready = std::get_if<app::ImageEntry::Ready>(&entry->second.kind);
    if (ready == nullptr || ready->wanted_at == pass) continue;
    others.emplace_back(ready, entry);
    bytes += ready->image.rgba.size();
  }
  if (bytes <= budget) return false;
  std::sort(others.begin(), others.end(),
            [](const auto& a, const auto& b) { return a.first->wanted_at < b.first->wanted_at; });
  for (const auto& [ready, entry] : others) {
    if (bytes <= budget) break;
    bytes -= ready->image.rgba.size();
    app.images.erase(entry);
  }
  return true;
}

// The address the image viewer shows, when it is open; it draws its last picture for an index
// past the end.
const std::string* viewed_address(const app::App& app) {
  const auto& viewer = app.image_viewer;
  if (!viewer || viewer->urls.empty()) return nullptr;
  return &viewer->urls[std::min(viewer->index, viewer->urls.size() - 1)];
}

// Drops the viewer's picture unless it is for `viewed`; whether it went.
bool drop_unviewed_picture(app::App& app, const std::string* viewed) {
  if (!app.viewer_picture || (viewed != nullptr && app.viewer_picture->url == *viewed)) return false;
  app.viewer_picture.reset();
  return true;
}

bool failed_in_store(const app::App& app, const std::string& address) {
  const auto entry = app.images.find(address);
  return entry != app.images.end() && std::holds_alternative<app::ImageEntry::Failed>(entry->second.kind);
}

}  // namespace

std::vector<std::string> pending_image_loads(const app::App& app) {
  return without_entry(app, shown_channel_images(app));
}

std::vector<app::Action::FetchImage> run_image_pass(app::App& app, std::size_t budget) {
  const std::vector<std::string_view> shown = shown_channel_images(app);
  const std::string* viewed = viewed_address(app);
  const std::uint64_t pass = ++app.image_passes;
  for (std::string_view address : shown) mark_wanted(app, address, pass);
  if (viewed != nullptr) mark_wanted(app, *viewed, pass);
  const bool dropped = drop_unwanted(app, pass, budget);
  // The store's pictures lie below malloc's mapping threshold, so freed they stay in the heap.
  if (drop_unviewed_picture(app, viewed) || dropped) return_freed_memory();

  std::vector<app::Action::FetchImage> fetches;
  for (std::string& address : without_entry(app, shown)) fetches.push_back({std::move(address)});
  if (viewed != nullptr && app.settings.images_enabled && !app.viewer_picture && !failed_in_store(app, *viewed))
    fetches.push_back({*viewed, app::ImageUse::Viewer});
  return fetches;
}

}  // namespace kestrel::main
