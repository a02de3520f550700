// The key decoder fed in reads as the input's first four bytes say: the same events as one
// read, and no control character typed as text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/term/key_decoder.hpp"
#include "platform/text/terminal_safe.hpp"
#include "support/split_reads.hpp"

namespace {

std::vector<std::string> decode(const std::vector<std::string_view>& reads) {
  kestrel::term::KeyDecoder decoder;
  std::vector<kestrel::term::TermEvent> events;
  for (const auto read : reads) decoder.feed(read, events);
  decoder.flush_pending(events);
  if (decoder.has_pending()) std::abort();
  std::vector<std::string> out;
  for (const auto& event : events) {
    if (const auto* key = std::get_if<kestrel::term::KeyEvent>(&event);
        key && key->code == kestrel::term::KeyCode::Char && (kestrel::text::is_control(key->ch) || key->ch > 0x10FFFF ||
                                                              (key->ch >= 0xD800 && key->ch <= 0xDFFF))) {
      std::abort();
    }
    out.push_back(kestrel::term::describe(event));
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto input = kestrel::test_files::split_reads(std::string_view(reinterpret_cast<const char*>(data), size));
  if (decode(input.reads) != decode({input.bytes})) std::abort();
  return 0;
}
