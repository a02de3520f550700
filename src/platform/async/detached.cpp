#include "platform/async/detached.hpp"

#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>

namespace kestrel::async {

void rethrow_unless_cancelled(std::exception_ptr fault) {
  if (!fault) return;
  try {
    std::rethrow_exception(fault);
  } catch (const boost::system::system_error& error) {
    if (error.code() == boost::asio::error::operation_aborted) return;
    throw;
  }
}

}  // namespace kestrel::async
