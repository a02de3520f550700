#pragma once

#include <string>

#include <boost/system/error_code.hpp>

namespace kestrel::net {

// A system or TLS message as it reads after "gateway: " or "send: ": the C library writes its
// texts as sentences ("Connection refused"), the rest of the chain is lower case. A capital is
// lowered only where a lower-case letter follows it, so "SSL" and "TLS" stay as they are.
std::string as_reason(std::string message);

// An error code's message, as a cause: as_reason(error.message()).
std::string system_reason(const boost::system::error_code& error);

}  // namespace kestrel::net
