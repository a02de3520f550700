#include "pgp/absorb.hpp"

#include <string>
#include <vector>

#include "pgp/armor.hpp"
#include "pgp/identity.hpp"
#include "pgp/seal.hpp"
#include "platform/crypto/base64.hpp"
#include "platform/text/white_space.hpp"
#include "types/message.hpp"

namespace kestrel::pgp {
namespace {

constexpr auto npos = std::string_view::npos;

// One armoured block found in a text: its body is the trimmed text between the first line feed
// after the begin marker and the end marker; the rest of the begin line is never read.
struct Block {
  std::string_view body;
  std::size_t after;  // where the text goes on after the end marker
};

std::optional<Block> find_block(std::string_view content, std::size_t from, std::string_view begin,
                                std::string_view end) {
  const auto start = content.find(begin, from);
  if (start == npos) return std::nullopt;
  const auto stop = content.find(end, start);
  if (stop == npos) return std::nullopt;
  const auto line_feed = content.find('\n', start);
  if (line_feed == npos || line_feed > stop) return std::nullopt;
  return Block{text::trim(content.substr(line_feed + 1, stop - line_feed - 1)), stop + end.size()};
}

// The keys of the content's public-key blocks in the order found. A block that does not give 32
// bytes, or gives a key of small order that nothing could be sealed for, is skipped; a block
// without a line break ends the scan.
std::vector<std::vector<std::uint8_t>> public_keys_in(std::string_view content) {
  std::vector<std::vector<std::uint8_t>> keys;
  std::size_t from = 0;
  while (auto block = find_block(content, from, pubkey_begin, pubkey_end)) {
    auto key = crypto::base64_decode(block->body);
    if (key && key->size() == 32 && !is_low_order(std::span<const std::uint8_t, 32>(key->data(), 32)))
      keys.push_back(std::move(*key));
    from = block->after;
  }
  return keys;
}

}  // namespace

void absorb_pgp_text(PeerKeys& peer_keys, Decrypted& decrypted,
                     const std::optional<Identity>& identity, std::string_view author_id,
                     std::string_view message_id, std::string_view content) {
  for (auto& key : public_keys_in(content)) peer_keys[std::string(author_id)] = std::move(key);
  if (!identity) return;

  // Only the first sealed block is tried, even when a later one would open.
  const auto block = find_block(content, 0, message_begin, message_end);
  if (!block) return;
  const auto blob = crypto::base64_decode(block->body);
  if (!blob) return;
  if (auto plaintext = decrypt_body(*identity, *blob)) {
    decrypted[std::string(message_id)] = std::move(*plaintext);
  }
}

void absorb_pgp_from(PeerKeys& peer_keys, Decrypted& decrypted,
                     const std::optional<Identity>& identity, const types::Message& message) {
  absorb_pgp_text(peer_keys, decrypted, identity, message.author.id, message.id, message.content);
}

}  // namespace kestrel::pgp
