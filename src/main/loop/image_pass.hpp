#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "app/action.hpp"
#include "app/app.hpp"

namespace kestrel::main {

// The decoded pixels the image store keeps, beyond the pictures on screen, for the channels
// read last: the pictures of a few channels at the message list's size, so stepping back to the
// previous channel fetches nothing.
constexpr std::size_t unshown_image_bytes = std::size_t{1} << 20;

// The addresses of the selected channel's image attachments that have no entry in the image
// store yet, in message and attachment order. Not de-duplicated: the dispatcher's own check of
// the store turns a repeated address into nothing. A failed image keeps its entry, so it is
// never asked for again.
std::vector<std::string> pending_image_loads(const app::App& app);

// The image pass, run by the loop once a pass for each session that took keys or events in it
// (what it reads is only seen as the pass leaves it): marks the pictures a screen
// wants (the selected channel's and the one open in the image viewer) as just wanted, drops the
// least recently wanted of the other ready pictures until their pixels fit in `budget` bytes,
// drops the viewer's own picture once the viewer no longer shows it, and gives the freed memory
// back to the system. Returns the fetches due: pending_image_loads() for the message list, and
// the viewer's picture when the viewer shows an address whose picture it does not hold or await
// (none when images are off or the store's entry for it failed). Loading and failed entries
// stay, so nothing is asked twice.
std::vector<app::Action::FetchImage> run_image_pass(app::App& app, std::size_t budget = unshown_image_bytes);

}  // namespace kestrel::main
