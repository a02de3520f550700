#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <numeric>
#include <optional>
#include <random>
#include <tuple>
#include <utility>
#include <variant>

#include "platform/async/awaitable.hpp"
#include "platform/async/waiter.hpp"

namespace kestrel::async {

// What `select` hands back: the alternative's index names the source, its value is that
// source's next element, or nullopt when that source is closed and drained.
template <class... Sources>
using Selected = std::variant<std::optional<typename Sources::value_type>...>;

namespace detail {

std::minstd_rand& select_rng();

template <std::size_t N>
std::array<std::size_t, N> random_order() {
  std::array<std::size_t, N> order;
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::shuffle(order.begin(), order.end(), select_rng());
  return order;
}

template <class Out, class Tuple, std::size_t... I>
std::optional<Out> poll_at(Tuple& sources, std::size_t index, std::index_sequence<I...>) {
  std::optional<Out> out;
  (
      [&] {
        if (index != I) return;
        if (auto ready = std::get<I>(sources).poll()) out.emplace(std::in_place_index<I>, std::move(*ready));
      }(),
      ...);
  return out;
}

}  // namespace detail

// Waits for the first element of any of the sources (queue or one-shot receivers), checking them
// in a fresh random order on every pass so that none starves. Waiting takes no element, so a
// select that is cancelled or whose other branch wins loses nothing.
template <class... Sources>
awaitable<Selected<Sources...>> select(Sources&... sources) {
  using Out = Selected<Sources...>;
  constexpr std::size_t n = sizeof...(Sources);
  auto all = std::tie(sources...);
  for (;;) {
    for (std::size_t index : detail::random_order<n>()) {
      if (auto out = detail::poll_at<Out>(all, index, std::make_index_sequence<n>{})) co_return std::move(*out);
    }
    auto waiter = Waiter::make();
    bool ready = false;
    std::apply([&](auto&... s) { ((ready = s.register_waiter(waiter) || ready), ...); }, all);
    struct Unregister {
      decltype(all)& sources;
      Waiter* waiter;
      ~Unregister() {
        std::apply([&](auto&... s) { (s.unregister_waiter(waiter), ...); }, sources);
      }
    } unregister{all, waiter.get()};
    if (!ready) co_await waiter->wait();
  }
}

}  // namespace kestrel::async
