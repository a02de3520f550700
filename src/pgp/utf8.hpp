#pragma once

#include <string_view>

#include "platform/error/result.hpp"

namespace kestrel::pgp {

// Fails with the decoder's message when `bytes` is not UTF-8.
Status check_utf8(std::string_view bytes);

// `text` without Unicode White_Space at either end.
std::string_view trim_white_space(std::string_view text);

}  // namespace kestrel::pgp
