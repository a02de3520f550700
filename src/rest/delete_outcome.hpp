#pragma once

#include <optional>
#include <string>

#include "platform/error/error.hpp"

namespace kestrel::rest {

// How a delete that is tried again until the message is gone ended.
struct DeleteOutcome {
  enum class Kind {
    Gone,     // deleted, or not there (404)
    Passing,  // may well go through later: a 5xx, a 429 that outlasted its waits, no answer at all
    Refused,  // for good: any other status from 400 (a 403: not allowed)
  };
  Kind kind = Kind::Gone;
  std::optional<Error> error;  // unless gone: the failure, whole
  std::string reason;          // refused: its innermost cause, which the message's row shows
  bool already_gone = false;   // gone: not there (404), deleted by someone else or an earlier try
  friend bool operator==(const DeleteOutcome&, const DeleteOutcome&) = default;
};

}  // namespace kestrel::rest
