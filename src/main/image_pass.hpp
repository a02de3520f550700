#pragma once

#include <string>
#include <vector>

#include "app/app.hpp"

namespace kestrel::main {

// The addresses of the selected channel's image attachments that have no entry in the image
// store yet, in message and attachment order. Not de-duplicated: the dispatcher's own check of
// the store turns a repeated address into nothing. A failed image keeps its entry, so it is
// never asked for again.
std::vector<std::string> pending_image_loads(const app::App& app);

}  // namespace kestrel::main
