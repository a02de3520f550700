#include "main/entry.hpp"

int main() { return kestrel::main::entry(); }
