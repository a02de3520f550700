#include "platform/loader/shared_library.hpp"

#include <dlfcn.h>

#include <string>
#include <string_view>

namespace kestrel::loader {
namespace {

std::string loader_error() {
  const char* why = ::dlerror();
  return why ? why : "unknown error";
}

// glibc's reasons start with the name asked for; one that does not gets it in front, so the
// message always says which library is missing.
std::string open_error(const char* soname) {
  std::string why = loader_error();
  if (!std::string_view(why).starts_with(soname)) why = std::string(soname) + ": " + why;
  return why;
}

}  // namespace

Result<SharedLibrary> SharedLibrary::open(const char* soname) {
  void* handle = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return Error(open_error(soname));
  return SharedLibrary(handle);
}

std::optional<SharedLibrary> SharedLibrary::if_loaded(const char* soname) {
  void* handle = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  if (handle == nullptr) return std::nullopt;
  return SharedLibrary(handle);
}

Result<void*> SharedLibrary::symbol(const char* name) const {
  ::dlerror();
  void* found = ::dlsym(handle_, name);
  if (found == nullptr) return Error(loader_error()).context(std::string("cannot find ") + name);
  return found;
}

Status all_found(std::initializer_list<Status> lookups) {
  for (const Status& status : lookups) {
    if (!status) return status.error();
  }
  return {};
}

}  // namespace kestrel::loader
