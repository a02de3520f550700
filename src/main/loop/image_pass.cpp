/*
 * Runs one App's image pass. It gathers the selected channel's image attachments and the address
 * the viewer shows, and stamps their ready store entries with a fresh pass number taken from
 * `app.image_passes`. It then evicts the other ready pictures, oldest stamp first, until they fit
 * the byte budget. Last, it lists the fetches still due. The attachment pointers and the viewed
 * address point into the messages and the viewer, not into the store, so erasing store entries
 * leaves them valid.
 */
#include "main/loop/image_pass.hpp"

#include <algorithm>
#include <string_view>
#include <utility>
#include <variant>

#include "main/shared/memory.hpp"

namespace kestrel::main {
namespace {

// The selected channel's image attachments, repeats included; pointers into `app`'s messages.
std::vector<const types::Attachment*> shown_channel_images(const app::App& app) {
  std::vector<const types::Attachment*> out;
  const types::Channel* channel = app.current_channel();
  if (channel == nullptr) return out;
  const auto messages = app.messages_by_channel.find(channel->id);
  if (messages == app.messages_by_channel.end()) return out;
  for (const types::Message& message : messages->second)
    for (const types::Attachment& attachment : message.attachments)
      if (attachment.is_image()) out.push_back(&attachment);
  return out;
}

std::vector<app::Action::FetchImage> without_entry(const app::App& app,
                                                   const std::vector<const types::Attachment*>& shown) {
  std::vector<app::Action::FetchImage> out;
  // With images off no fetch is listed, though marking and dropping still run in the pass.
  if (!app.settings.images_enabled) return out;
  for (const types::Attachment* attachment : shown)
    if (!app.images.contains(attachment->url))
      out.push_back({attachment->url, app::ImageUse::Inline, app::declared_picture(*attachment)});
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
    // Pictures wanted this pass are neither counted nor dropped, so the budget bounds only the
    // others. Loading and failed entries are skipped.
    if (ready == nullptr || ready->wanted_at == pass) continue;
    others.emplace_back(ready, entry);
    bytes += ready->image.rgba.size();
  }
  // Example: others of 600 KiB (older) and 700 KiB against a 1 MiB budget total 1300 KiB, so the
  // older one goes and 700 KiB stay.
  if (bytes <= budget) return false;
  std::sort(others.begin(), others.end(),
            [](const auto& a, const auto& b) { return a.first->wanted_at < b.first->wanted_at; });
  // std::sort is not stable, so entries with equal `wanted_at` go in unspecified order.
  for (const auto& [ready, entry] : others) {
    if (bytes <= budget) break;
    bytes -= ready->image.rgba.size();
    app.images.erase(entry);
  }
  return true;
}

// The position the image viewer shows, when it is open; it draws its last picture for an index
// past the end.
std::optional<std::size_t> viewed_index(const app::App& app) {
  const auto& viewer = app.image_viewer;
  if (!viewer || viewer->urls.empty()) return std::nullopt;
  // Example: index 5 with three urls gives 2.
  return std::min(viewer->index, viewer->urls.size() - 1);
}

// Drops the viewer's picture unless it is for `viewed`; whether it went.
bool drop_unviewed_picture(app::App& app, const std::string* viewed) {
  // With no viewed address, any held viewer picture goes.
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
  std::vector<std::string> out;
  // Only the inline fetches' addresses are kept.
  for (app::Action::FetchImage& fetch : without_entry(app, shown_channel_images(app))) out.push_back(std::move(fetch.url));
  return out;
}

std::vector<app::Action::FetchImage> run_image_pass(app::App& app, std::size_t budget) {
  const std::vector<const types::Attachment*> shown = shown_channel_images(app);
  const std::optional<std::size_t> index = viewed_index(app);
  // Points into the viewer's url list, which this pass never changes.
  const std::string* viewed = index ? &app.image_viewer->urls[*index] : nullptr;
  const std::uint64_t pass = ++app.image_passes;
  for (const types::Attachment* attachment : shown) mark_wanted(app, attachment->url, pass);
  if (viewed != nullptr) mark_wanted(app, *viewed, pass);
  // Runs after marking, so the shown and viewed pictures are never candidates.
  const bool dropped = drop_unwanted(app, pass, budget);
  // The store's pictures lie below malloc's mapping threshold, so freed they stay in the heap.
  if (drop_unviewed_picture(app, viewed) || dropped) return_freed_memory();

  std::vector<app::Action::FetchImage> fetches = without_entry(app, shown);
  // The viewer's own fetch is skipped while its picture is held. Of the store's states, only a
  // failed entry blocks it here.
  if (viewed != nullptr && app.settings.images_enabled && !app.viewer_picture && !failed_in_store(app, *viewed)) {
    const auto& declared = app.image_viewer->declared;
    fetches.push_back({*viewed, app::ImageUse::Viewer,
                       *index < declared.size() ? declared[*index] : app::DeclaredPicture{}});
  }
  return fetches;
}

}  // namespace kestrel::main
