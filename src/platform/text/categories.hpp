#pragma once

namespace kestrel::text {

// Unicode letters (L*) and numbers (N*): what counts as alphanumeric for word starts.
bool is_alphanumeric(char32_t c);

}  // namespace kestrel::text
