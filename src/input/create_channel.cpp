#include "input/create_channel.hpp"

namespace kestrel::input {

// The popup's keys are handled by its own module later; until then it ignores every key.
app::Action handle_create_channel(app::App&, const term::KeyEvent&) { return {}; }

}  // namespace kestrel::input
