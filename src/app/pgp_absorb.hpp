#pragma once

#include "app/app.hpp"
#include "types/message.hpp"

namespace kestrel::app {

// Learns the public keys that the message publishes and opens its first sealed block with the
// account's identity, into `App.peer_keys` and `App.decrypted`. The message is left unchanged.
void absorb_pgp_from(App& app, const types::Message& message);

}  // namespace kestrel::app
