#pragma once

#include <optional>
#include <string_view>

#include "pgp/identity.hpp"
#include "pgp/key_maps.hpp"

namespace kestrel::types {
struct Message;
}

namespace kestrel::pgp {

// Reads the armoured blocks of one message's text (`content`): every public-key block whose
// body decodes to a 32-byte key not of small order becomes the author's key (the last such block wins), and, when the
// account has an identity, the first sealed-message block is opened into `decrypted` under the
// message's id. Malformed blocks and blobs that do not open are dropped without a word.
void absorb_pgp_text(PeerKeys& peer_keys, Decrypted& decrypted,
                     const std::optional<Identity>& identity, std::string_view author_id,
                     std::string_view message_id, std::string_view content);

// The same for a received message: its author's id, its id and its content.
void absorb_pgp_from(PeerKeys& peer_keys, Decrypted& decrypted,
                     const std::optional<Identity>& identity, const types::Message& message);

}  // namespace kestrel::pgp
