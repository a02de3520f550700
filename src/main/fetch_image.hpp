#pragma once

#include <string>

#include "app/app.hpp"
#include "main/task_frame.hpp"
#include "platform/async/awaitable.hpp"

namespace kestrel::main {

// The dispatcher's arm of `Action::FetchImage`. An address the image store already holds, in
// any state, asks for nothing: a failed picture stays failed. Otherwise the address is marked
// loading before its download starts, so the next image pass does not ask again.
void start_image_fetch(app::App& app, const TaskStarter& tasks, std::string url);

// Downloads one picture's bytes and reports them, or the error's outermost message, as
// `AppEvent::ImageBytes`.
async::awaitable<void> image_fetch_task(TaskFrame frame, std::string url);

}  // namespace kestrel::main
