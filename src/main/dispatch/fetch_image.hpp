#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/action.hpp"
#include "app/app.hpp"
#include "main/dispatch/task_frame.hpp"
#include "platform/image/fit.hpp"
#include "platform/async/awaitable.hpp"
#include "ui/message_rows.hpp"

namespace kestrel::main {

// The dispatcher's arm of `Action::FetchImage`. For the message list, an address the image store
// already holds, in any state, asks for nothing (a failed picture stays failed); otherwise the
// address is marked loading before its download starts, so the next image pass does not ask
// again. For the viewer, the same holds of `App::viewer_picture`, which the fetch replaces.
// A picture whose record declares what would be refused after its download is failed at once
// with that refusal, nothing downloaded.
void start_image_fetch(app::App& app, const TaskStarter& tasks, app::Action::FetchImage fetch);

// Why a picture is refused before its download by what its record declares: more bytes than a
// download takes, or a size the decoder does not take ("image too large", as the decoder says).
// None when nothing declared refuses it; what is not declared is found out by the download.
std::optional<std::string> refusal_before_download(const app::DeclaredPicture& declared);

// The longest side a picture keeps for the viewer: enough for a large screen, and a bound on what
// one picture holds (16 MiB).
constexpr std::uint32_t kept_side_px = 2048;

// The largest picture each use draws, and so what a downloaded picture keeps of itself: the
// viewer's square, or the message list's picture rows at the layout's cell height.
constexpr image::PixelSize kept_size(app::ImageUse use) {
  if (use == app::ImageUse::Viewer) return {kept_side_px, kept_side_px};
  return {kept_side_px, static_cast<std::uint32_t>(ui::image_rows) * image::cell_height_px};
}

// Takes room for the picture's bytes (its declared size, or all a download may take), downloads
// it within that room and decodes it on a decode thread, shrunk into `kept_size`, then gives the
// room back; reports the picture, or the error's outermost message ("decode: …" when the bytes
// are no picture), as `AppEvent::ImageDecoded`.
async::awaitable<void> image_fetch_task(TaskFrame frame, app::Action::FetchImage fetch);

}  // namespace kestrel::main
