#pragma once

namespace kestrel::term {

// The byte that opens every escape sequence, as the key decoder and the paste filter read them.
inline constexpr char esc = '\x1b';

}  // namespace kestrel::term
