#pragma once

#include <type_traits>
#include <variant>

namespace kestrel::app {

// True when P is exactly one of the alternatives of the variant V. The tagged unions of this
// module (Action, JobStatus, ImageEntry, ...) accept only their own payload types this way, so
// a payload converts implicitly and nothing else does.
template <class P, class V>
inline constexpr bool is_alternative_v = false;
template <class P, class... A>
inline constexpr bool is_alternative_v<P, std::variant<A...>> = (std::is_same_v<P, A> || ...);

template <class P, class V>
concept alternative_of = is_alternative_v<std::remove_cvref_t<P>, V>;

}  // namespace kestrel::app
