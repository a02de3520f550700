#include "rest/users.hpp"

#include <utility>

#include "rest/fetch.hpp"
#include "types/read.hpp"

namespace kestrel::rest {

awaitable<Result<types::User>> me(Rest rest) {
  RequestBuilder build = get_of(rest.url("/users/@me"));
  co_return co_await fetch(rest, std::move(build), &types::read_user, "parse me");
}

awaitable<Result<std::vector<types::Channel>>> dms(Rest rest) {
  RequestBuilder build = get_of(rest.url("/users/@me/channels"));
  co_return co_await fetch(rest, std::move(build), &types::read_channels, "parse dms");
}

}  // namespace kestrel::rest
