#pragma once

#include <string>
#include <string_view>

#include "app/text_maps.hpp"
#include "types/user.hpp"

namespace kestrel::ui {

// The text with every user mention ("<@id>", "<@!id>", "<@&id>", the id ASCII digits) written
// as "@" and the user's display name, or "@" and the digits for a user not in `users`. A "<@"
// that does not begin such a mention stays as it is.
std::string rewrite_mentions(std::string_view text, const app::TextMap<types::User>& users);

}  // namespace kestrel::ui
