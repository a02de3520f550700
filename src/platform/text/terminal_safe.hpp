#pragma once

#include <string>
#include <string_view>

namespace kestrel::text {

// C0 controls, DEL and C1 controls: the characters a terminal acts on instead of showing.
bool is_control(char32_t c);

// The explicit embeddings, overrides and isolates (U+202A–202E, U+2066–2069): a terminal that
// applies them shows what follows reversed or moved, so a name could pass for another or a
// link could read as a different address.
bool is_bidi_control(char32_t c);

// Text that can go into a screen cell without acting on the terminal: a tab becomes one space,
// every other control character (C0, DEL, C1, line breaks too) and every bidirectional control
// becomes U+FFFD, and invalid UTF-8 becomes U+FFFD. Anything from outside (messages, names, error texts) passes through
// this before it is drawn, or another user could move the cursor or rewrite the clipboard.
std::string terminal_safe(std::string_view s);

// Whether `s` would come out of `terminal_safe` unchanged.
bool is_terminal_safe(std::string_view s);

}  // namespace kestrel::text
