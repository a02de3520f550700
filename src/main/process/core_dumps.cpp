/*
 * Sets the core size limit to zero, then makes the process non-dumpable, returning the first
 * failure with errno's text.
 */
#include "main/process/core_dumps.hpp"

#include <sys/prctl.h>
#include <sys/resource.h>

#include <cerrno>
#include <system_error>

namespace kestrel::main {
namespace {

// Reads errno at once, before anything else can change it.
Error system_error(const char* what) { return Error(std::generic_category().message(errno)).context(what); }

}  // namespace

Status forbid_core_dumps() {
  const rlimit none{0, 0};
  if (::setrlimit(RLIMIT_CORE, &none) != 0) return system_error("core size limit");
  if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) return system_error("non-dumpable");
  return {};
}

}  // namespace kestrel::main
