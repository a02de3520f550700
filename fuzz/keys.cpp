// The key decoder fed in reads as the input's first four bytes say: the same events as one
// read, and no control character typed as text. And an Esc that begins no sequence is never
// lost: in one read with what follows it gives what the escape time-out between them gives,
// the first key of the rest only taking Alt.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/term/key_decoder.hpp"
#include "platform/text/terminal_safe.hpp"
#include "support/split_reads.hpp"

namespace {

using kestrel::term::KeyEvent;
using kestrel::term::TermEvent;

std::vector<TermEvent> events_of(const std::vector<std::string_view>& reads) {
  kestrel::term::KeyDecoder decoder;
  std::vector<TermEvent> events;
  for (const auto read : reads) decoder.feed(read, events);
  // Every quiet passes, so nothing waits on time: a paste open at the end shows what came of it.
  while (const auto deadline = decoder.deadline()) decoder.wait_until(*deadline, events);
  return events;
}

std::vector<std::string> decode(const std::vector<std::string_view>& reads) {
  std::vector<std::string> out;
  for (const auto& event : events_of(reads)) {
    if (const auto* key = std::get_if<KeyEvent>(&event);
        key && key->code == kestrel::term::KeyCode::Char && (kestrel::text::is_control(key->ch) || key->ch > 0x10FFFF ||
                                                              (key->ch >= 0xD800 && key->ch <= 0xDFFF))) {
      std::abort();
    }
    out.push_back(kestrel::term::describe(event));
  }
  return out;
}

// The bytes after an Esc, unless they begin a sequence of their own.
bool follows_a_plain_esc(std::string_view bytes) {
  if (bytes.empty() || bytes[0] != '\x1b') return false;
  return bytes.size() == 1 || std::string_view("[O]P_^X\x1b").find(bytes[1]) == std::string_view::npos;
}

// From the first Esc after printable ASCII, which decodes on its own whatever follows.
void check_esc_is_kept(std::string_view bytes) {
  std::size_t plain = 0;
  while (plain < bytes.size() && bytes[plain] >= 0x20 && bytes[plain] < 0x7F) ++plain;
  bytes.remove_prefix(plain);
  if (!follows_a_plain_esc(bytes)) return;
  const std::vector<TermEvent> whole = events_of({bytes});
  std::vector<TermEvent> parted = events_of({bytes.substr(1)});
  const TermEvent esc = kestrel::term::named_key(kestrel::term::KeyCode::Esc);
  std::vector<TermEvent> with_esc{esc};
  with_esc.insert(with_esc.end(), parted.begin(), parted.end());
  if (whole == with_esc) return;
  if (!parted.empty()) {
    if (auto* first = std::get_if<KeyEvent>(&parted.front())) {
      first->modifiers = first->modifiers | kestrel::term::Modifiers::Alt;
      if (whole == parted) return;
    }
  }
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto input = kestrel::test_files::split_reads(std::string_view(reinterpret_cast<const char*>(data), size));
  if (decode(input.reads) != decode({input.bytes})) std::abort();
  check_esc_is_kept(input.bytes);
  return 0;
}
