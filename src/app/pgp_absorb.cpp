/*
 * Passes the message to the PGP absorber along with the app's key store, decrypted texts and
 * identity.
 */
#include "app/pgp_absorb.hpp"

#include "pgp/absorb.hpp"

namespace kestrel::app {

void absorb_pgp_from(App& app, const types::Message& message) {
  pgp::absorb_pgp_from(app.peer_keys, app.decrypted, app.identity, message);
}

}  // namespace kestrel::app
