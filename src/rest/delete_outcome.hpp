#pragma once

#include <string>

namespace kestrel::rest {

// How a delete that is tried again until the message is gone ended.
struct DeleteOutcome {
  enum class Kind {
    Gone,     // deleted, or not there (404)
    Passing,  // may well go through later: a 5xx, a 429 that outlasted its waits, no answer at all
    Refused,  // for good: any other status from 400 (a 403: not allowed)
  };
  Kind kind = Kind::Gone;
  std::string error;   // unless gone: the failure's outermost message, as a notice shows it
  std::string reason;  // refused: the service's reason when it gave one, else the status
  friend bool operator==(const DeleteOutcome&, const DeleteOutcome&) = default;
};

}  // namespace kestrel::rest
