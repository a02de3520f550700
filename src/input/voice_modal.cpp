#include "input/voice_modal.hpp"

namespace kestrel::input {

// The popup's keys are handled by its own module later; until then it ignores every key.
app::Action handle_voice_modal(app::App&, const term::KeyEvent&) { return {}; }

}  // namespace kestrel::input
