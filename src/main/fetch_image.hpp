#pragma once

#include <cstdint>
#include <string>

#include "app/app.hpp"
#include "main/task_frame.hpp"
#include "platform/async/awaitable.hpp"

namespace kestrel::main {

// The dispatcher's arm of `Action::FetchImage`. An address the image store already holds, in
// any state, asks for nothing: a failed picture stays failed. Otherwise the address is marked
// loading before its download starts, so the next image pass does not ask again.
void start_image_fetch(app::App& app, const TaskStarter& tasks, std::string url);

// The longest side a downloaded picture keeps: enough for the viewer on a large screen, and a
// bound on what the image store holds (16 MiB a picture).
constexpr std::uint32_t kept_side_px = 2048;

// Downloads one picture and decodes it here, off the main thread, shrunk to `kept_side_px`;
// reports the picture, or the error's outermost message ("decode: …" when the bytes are no
// picture), as `AppEvent::ImageDecoded`.
async::awaitable<void> image_fetch_task(TaskFrame frame, std::string url);

}  // namespace kestrel::main
