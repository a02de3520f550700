#pragma once

#include <optional>
#include <string>

#include "app/app.hpp"

namespace kestrel::ui {

// The end-to-end state of the current channel as one line, when its outgoing messages are
// sealed. Any known peer key counts, not only those of the channel's members.
std::optional<std::string> pgp_banner(const app::App& app);

}  // namespace kestrel::ui
