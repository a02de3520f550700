/*
 * Fetches an image for the viewer or the image cache and reports it decoded. Starting marks the
 * url as loading first, so a second request for it starts no task; the task then downloads the
 * bytes, decodes them within the size kept for that use, and reports the result or the failure
 * text.
 */
#include "main/fetch_image.hpp"

#include "main/apply_steps.hpp"
#include "platform/image/decode.hpp"

#include <utility>

namespace kestrel::main {

void start_image_fetch(app::App& app, const TaskStarter& tasks, app::Action::FetchImage fetch) {
  if (fetch.use == app::ImageUse::Viewer) {
    // The viewer holds one picture: a different url replaces the one shown.
    if (app.viewer_picture && app.viewer_picture->url == fetch.url) return;
    app.viewer_picture = app::ViewerPicture{fetch.url, app::ImageEntry::Loading{}};
  } else {
    if (app.images.contains(fetch.url)) return;
    app.images.emplace(fetch.url, app::ImageEntry::Loading{});
  }
  tasks.start(image_fetch_task(tasks.frame(), std::move(fetch)));
}

namespace {

Result<image::Image> decoded(Result<std::vector<std::uint8_t>> bytes, app::ImageUse use) {
  if (!bytes) return std::move(bytes).error();
  const image::PixelSize kept = kept_size(use);
  auto picture = image::decode_within(*bytes, kept.width, kept.height);
  // A decode failure reads as "decode: " and the error's outer text; a download failure passes on
  // as it came.
  if (!picture) return Error(failure_notice("decode", picture.error()));
  return picture;
}

}  // namespace

async::awaitable<void> image_fetch_task(TaskFrame frame, app::Action::FetchImage fetch) {
  auto bytes = co_await frame.rest.download_bytes(fetch.url);
  frame.report(AppEvent::ImageDecoded{std::move(fetch.url), outer_text(decoded(std::move(bytes), fetch.use)), fetch.use});
}

}  // namespace kestrel::main
