#include "main/dispatch/fetch_image.hpp"

#include "main/events/apply_steps.hpp"
#include "main/dispatch/picture_decoder.hpp"

#include <utility>

#include <fmt/format.h>

namespace kestrel::main {

void start_image_fetch(app::App& app, const TaskStarter& tasks, app::Action::FetchImage fetch) {
  if (fetch.use == app::ImageUse::Viewer) {
    if (app.viewer_picture && app.viewer_picture->url == fetch.url) return;
    app.viewer_picture = app::ViewerPicture{fetch.url, app::ImageEntry::Loading{}};
  } else {
    if (app.images.contains(fetch.url)) return;
    app.images.emplace(fetch.url, app::ImageEntry::Loading{});
  }
  tasks.start(image_fetch_task(tasks.frame(), std::move(fetch)));
}

namespace {

async::awaitable<Result<image::Image>> decoded(Result<std::vector<std::uint8_t>> bytes, app::ImageUse use) {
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
  auto bytes = co_await frame.rest.download_bytes(fetch.url);
  auto decoding = decoded(std::move(bytes), fetch.use);
  auto picture = co_await std::move(decoding);
  frame.report(AppEvent::ImageDecoded{std::move(fetch.url), outer_text(std::move(picture)), fetch.use});
}

}  // namespace kestrel::main
