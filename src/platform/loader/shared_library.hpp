#pragma once

#include <initializer_list>
#include <optional>

#include "platform/error/result.hpp"

namespace kestrel::loader {

// A shared library found by its soname when it is first needed rather than linked, so that a
// program which never makes a call into it does not map and relocate it at every start. Never
// closed: libraries may keep threads, handlers or memory handed out to callers.
class SharedLibrary {
 public:
  // The library, loaded with every symbol bound now; the error is the loader's reason, which
  // names the library.
  static Result<SharedLibrary> open(const char* soname);
  // The library when something already loaded it, without loading it otherwise.
  static std::optional<SharedLibrary> if_loaded(const char* soname);

  // Sets `out` to the function `name`, or fails with "cannot find <name>".
  template <class F>
  Status find(const char* name, F& out) const {
    auto found = symbol(name);
    if (!found) return std::move(found).error();
    out = reinterpret_cast<F>(*found);
    return {};
  }

 private:
  explicit SharedLibrary(void* handle) : handle_(handle) {}
  Result<void*> symbol(const char* name) const;

  void* handle_;
};

// A table of `soname`'s functions, default-initialised and then filled by
// `find_all(library, calls)`, which answers the first lookup that failed.
template <class Calls, class FindAll>
Result<Calls> load_calls(const char* soname, FindAll find_all) {
  auto library = SharedLibrary::open(soname);
  if (!library) return std::move(library).error();
  Calls calls{};
  if (Status found = find_all(*library, calls); !found) return std::move(found).error();
  return calls;
}

// The outcome of `Load`, run on the first call only; every later call answers the same table
// (or the same error). Safe from any thread: the first caller loads while the others wait.
template <class Calls, Result<Calls> (*Load)()>
Result<const Calls*> load_once() {
  static const Result<Calls> calls = Load();
  if (!calls) return calls.error();
  return &*calls;
}

// The first failure of several lookups, or success.
Status all_found(std::initializer_list<Status> lookups);

}  // namespace kestrel::loader
