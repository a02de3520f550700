#include "main/image_pass.hpp"

#include <algorithm>
#include <string_view>
#include <utility>
#include <variant>

#include "main/memory.hpp"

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

}  // namespace

std::vector<std::string> pending_image_loads(const app::App& app) {
  return without_entry(app, shown_channel_images(app));
}

std::vector<std::string> run_image_pass(app::App& app, std::size_t budget) {
  const std::vector<std::string_view> shown = shown_channel_images(app);
  const std::uint64_t pass = ++app.image_passes;
  for (std::string_view address : shown) mark_wanted(app, address, pass);
  // The viewer draws its last picture for an index past the end.
  if (const auto& viewer = app.image_viewer; viewer && !viewer->urls.empty())
    mark_wanted(app, viewer->urls[std::min(viewer->index, viewer->urls.size() - 1)], pass);
  // Multi-megabyte pixel buffers freed after malloc raised its mapping threshold sit in the heap.
  if (drop_unwanted(app, pass, budget)) return_freed_memory();
  return without_entry(app, shown);
}

}  // namespace kestrel::main
