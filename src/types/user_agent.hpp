#pragma once

#include <string_view>

namespace kestrel::types {

// The browser this client presents itself as: the user agent of every REST request, and the
// browser the Gateway's identify frame reports. The two must agree, so they live here once.
inline constexpr std::string_view BROWSER_VERSION = "120.0.0.0";
inline constexpr std::string_view USER_AGENT =
    "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36";

static_assert(USER_AGENT.find(BROWSER_VERSION) != std::string_view::npos);

}  // namespace kestrel::types
