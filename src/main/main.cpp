/*
 * Prints the program name and version to standard error.
 */
#include <cstdio>

#include "main/version.hpp"

int main() {
  std::fprintf(stderr, "kestrel %.*s\n", static_cast<int>(kestrel::main::version().size()),
               kestrel::main::version().data());
  return 0;
}
