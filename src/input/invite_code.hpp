#pragma once

#include <string_view>

namespace kestrel::input {

// The invite code in a pasted invite link or bare code: a slice of `text`, possibly empty. Trailing
// slashes go before the query and fragment are cut, so a link ending in "/?x" gives "".
std::string_view extract_invite_code(std::string_view text);

// A code that must not be sent: it is empty, or it would walk the request's path (".", "..").
bool is_unusable_invite_code(std::string_view code);

}  // namespace kestrel::input
