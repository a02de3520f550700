#pragma once

#include <string_view>

namespace kestrel::input {

// The invite code in a pasted invite link or bare code: trimmed, trailing slashes dropped,
// query and fragment cut, then the part after the last "/". A slice of `text`, maybe empty.
std::string_view extract_invite_code(std::string_view text);

// False for a code that is empty or would name a path step ("." or "..") once put in the
// request's path: such a code is never sent.
bool is_sendable_invite_code(std::string_view code);

}  // namespace kestrel::input
