/*
 * Gives the program's version string.
 */
#include "main/process/version.hpp"

namespace kestrel::main {

std::string_view version() { return "0.1"; }

}  // namespace kestrel::main
