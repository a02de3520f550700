#pragma once

#include <exception>

namespace kestrel::async {

// The completion of a task nobody awaits. Such tasks report failures as values and stop by
// having their wait cancelled, which Asio delivers as an `operation_aborted` exception; that one
// is the task's normal end. Any other exception is a fault and is rethrown, so it ends the
// program through the thread that ran the task instead of vanishing.
void rethrow_unless_cancelled(std::exception_ptr fault);

}  // namespace kestrel::async
