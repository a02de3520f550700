/*
 * Entry point; the process exit status is whatever entry() returns.
 */
#include "main/process/entry.hpp"

int main() { return kestrel::main::entry(); }
