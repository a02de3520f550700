#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/text_maps.hpp"
#include "types/user.hpp"

namespace kestrel::ui {

// The text with every user mention ("<@id>", "<@!id>", "<@&id>", the id ASCII digits) written
// as "@" and the user's display name, or "@" and the digits for a user not in `users`. A "<@"
// that does not begin such a mention stays as it is.
// Each mention rewritten is added to `written` (when given) as its id and the name written.
std::string rewrite_mentions(std::string_view text, const app::TextMap<types::User>& users,
                             std::vector<std::pair<std::string, std::string>>* written = nullptr);

}  // namespace kestrel::ui
