#include "input/options.hpp"

namespace kestrel::input {

// The popup's keys are handled by its own module later; until then it ignores every key.
app::Action handle_options(app::App&, const term::KeyEvent&) { return {}; }

}  // namespace kestrel::input
