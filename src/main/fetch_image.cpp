#include "main/fetch_image.hpp"

#include "main/apply_steps.hpp"
#include "platform/image/decode.hpp"

#include <utility>

namespace kestrel::main {

void start_image_fetch(app::App& app, const TaskStarter& tasks, std::string url) {
  if (app.images.contains(url)) return;
  app.images.emplace(url, app::ImageEntry::Loading{});
  tasks.start(image_fetch_task(tasks.frame(), std::move(url)));
}

namespace {

Result<image::Image> decoded(Result<std::vector<std::uint8_t>> bytes) {
  if (!bytes) return std::move(bytes).error();
  auto picture = image::decode_within(*bytes, kept_side_px);
  if (!picture) return Error(failure_notice("decode", picture.error()));
  return picture;
}

}  // namespace

async::awaitable<void> image_fetch_task(TaskFrame frame, std::string url) {
  auto bytes = co_await frame.rest.download_bytes(url);
  frame.report(AppEvent::ImageDecoded{std::move(url), outer_text(decoded(std::move(bytes)))});
}

}  // namespace kestrel::main
