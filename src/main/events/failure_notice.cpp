/*
 * Joins an action's word and the error's outer text, as "send: timed out".
 */
#include "main/events/apply_steps.hpp"

namespace kestrel::main {

std::string failure_notice(std::string_view what, const Error& error) {
  std::string notice(what);
  notice += ": ";
  notice += error.outer();
  return notice;
}

}  // namespace kestrel::main
