// JSON text reader and record readers: a reader gives a value or an error, never a crash, and
// the text path and the parsed-value path agree on which texts read.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/json/read.hpp"
#include "types/record_readers.hpp"

namespace {

template <class T>
void both_paths(std::string_view text) {
  const auto from_text = kestrel::json::read<T>(text);
  const auto parsed = kestrel::json::parse(text);
  if (!parsed) {
    if (from_text) std::abort();  // the text path read what the parser refused
    return;
  }
  const auto from_value = kestrel::json::from_value<T>(*parsed);
  // A parsed value keeps the last of repeated keys, where the text path refuses them.
  if (from_text && !from_value) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  both_paths<kestrel::types::Message>(text);
  both_paths<std::vector<kestrel::types::Message>>(text);
  both_paths<kestrel::types::Channel>(text);
  both_paths<kestrel::types::User>(text);
  return 0;
}
