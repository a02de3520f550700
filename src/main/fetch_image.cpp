#include "main/fetch_image.hpp"

#include <utility>

namespace kestrel::main {

void start_image_fetch(app::App& app, const TaskStarter& tasks, std::string url) {
  if (app.images.contains(url)) return;
  app.images.emplace(url, app::ImageEntry::Loading{});
  tasks.start(image_fetch_task(tasks.frame(), std::move(url)));
}

async::awaitable<void> image_fetch_task(TaskFrame frame, std::string url) {
  auto bytes = co_await frame.rest.download_bytes(url);
  frame.report(AppEvent::ImageBytes{std::move(url), outer_text(std::move(bytes))});
}

}  // namespace kestrel::main
