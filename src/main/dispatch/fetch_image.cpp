/*
 * Decides whether a picture needs fetching, records its state in the App at once, and runs the
 * download and decode as a background task. start_image_fetch checks the declared record through
 * refusal_before_download, then stores a Loading or Failed entry either as the viewer's picture or
 * in the image map. It starts image_fetch_task only when nothing was refused. The task holds room
 * from picture_room() while it downloads and decodes, then reports one ImageDecoded.
 */
#include "main/dispatch/fetch_image.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "main/dispatch/picture_decoder.hpp"
#include "main/dispatch/picture_room.hpp"
#include "platform/image/limits.hpp"
#include "rest/rest.hpp"

namespace kestrel::main {

// Each check runs only on what is declared. With a missing size, or a missing width or height,
// that check is skipped. A declared size one byte over download_limit is refused, and exactly
// download_limit passes.
std::optional<std::string> refusal_before_download(const app::DeclaredPicture& declared) {
  const bool too_many_bytes = declared.size && *declared.size > rest::Rest::download_limit;
  const bool too_many_pixels = declared.width && declared.height &&
                               !image::within_decode_limits(*declared.width, *declared.height);
  if (too_many_bytes || too_many_pixels) return "image too large";
  return std::nullopt;
}

void start_image_fetch(app::App& app, const TaskStarter& tasks, app::Action::FetchImage fetch) {
  const std::optional<std::string> refused = refusal_before_download(fetch.declared);
  // The entry is built before the duplicate checks below, and it is dropped when the address is
  // already held.
  const app::ImageEntry entry = refused ? app::ImageEntry(app::ImageEntry::Failed{*refused}) : app::ImageEntry::Loading{};
  if (fetch.use == app::ImageUse::Viewer) {
    // Only the current viewer picture is compared, so a different address replaces it even while
    // that picture is still loading.
    if (app.viewer_picture && app.viewer_picture->url == fetch.url) return;
    app.viewer_picture = app::ViewerPicture{fetch.url, entry};
  } else {
    // Any state counts as held, so a Failed entry is never fetched again through this path.
    if (app.images.contains(fetch.url)) return;
    app.images.emplace(fetch.url, entry);
  }
  // A refused picture starts no task, and its Failed entry is final.
  if (!refused) tasks.start(image_fetch_task(tasks.frame(), std::move(fetch)));
}

namespace {

// What a picture's room must hold: its declared size, or, not declared, all a download may take.
std::size_t room_for(const app::DeclaredPicture& declared) {
  // Declared 3 MB asks for 3 MB. With nothing declared it asks for download_limit. A size above
  // the limit is clamped to the limit, which keeps the cast within std::size_t.
  return static_cast<std::size_t>(std::min<std::uint64_t>(declared.size.value_or(rest::Rest::download_limit),
                                                          rest::Rest::download_limit));
}

async::awaitable<Result<image::Image>> decoded(Result<std::vector<std::uint8_t>> bytes, app::ImageUse use) {
  // A download error goes on unchanged; only decode failures get the "decode:" prefix.
  if (!bytes) co_return std::move(bytes).error();
  auto decoding = decode_on_picture_thread(std::move(*bytes), kept_size(use));  // not inside the co_await, for g++ 12
  auto picture = co_await std::move(decoding);
  // The decoder's outer message says what is wrong with the picture ("corrupt JPEG image"); the
  // library's own words below it mean little to a reader.
  if (!picture) co_return Error(fmt::format("decode: {}", picture.error().outer()));
  co_return picture;
}

}  // namespace

async::awaitable<void> image_fetch_task(TaskFrame frame, app::Action::FetchImage fetch) {
  // The co_await can wait until other fetches give room back, which bounds how many pictures are
  // in memory at once.
  auto taking = picture_room().take(room_for(fetch.declared));
  const PictureRoom::Held room = co_await std::move(taking);
  // The download is capped at the room taken.
  auto downloading = frame.rest.download_bytes(fetch.url, room.bytes());
  auto bytes = co_await std::move(downloading);
  auto decoding = decoded(std::move(bytes), fetch.use);
  auto picture = co_await std::move(decoding);
  frame.report(AppEvent::ImageDecoded{std::move(fetch.url), outer_text(std::move(picture)), fetch.use});
}

}  // namespace kestrel::main
