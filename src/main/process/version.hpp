/*
 * Declares the accessor for the program's version string.
 */
#pragma once

#include <string_view>

namespace kestrel::main {

std::string_view version();

}  // namespace kestrel::main
