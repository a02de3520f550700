#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <numeric>
#include <optional>
#include <random>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/async/awaitable.hpp"
#include "platform/async/waiter.hpp"

namespace kestrel::async {

// What `select` hands back: a variant whose alternative's index is the source's place in the
// call, holding that source's next element, or nullopt when that source is closed and drained.
// `from` names the source instead: `if (auto* tick = selected.from(ticks))`.
template <class... Sources>
class Selected : public std::variant<std::optional<typename std::remove_cvref_t<Sources>::value_type>...> {
 public:
  using Variant = std::variant<std::optional<typename std::remove_cvref_t<Sources>::value_type>...>;

  Selected(Variant value, const std::tuple<Sources&...>& sources)
      : Variant(std::move(value)), sources_(std::apply([](auto&... s) { return std::tuple(&s...); }, sources)) {}

  // The element `source` gave, when it is the source that was ready; null otherwise.
  template <class Source>
  std::optional<typename Source::value_type>* from(const Source& source) {
    std::optional<typename Source::value_type>* out = nullptr;
    find(source, out, std::index_sequence_for<Sources...>{});
    return out;
  }

 private:
  template <class Source, std::size_t... I>
  void find(const Source& source, std::optional<typename Source::value_type>*& out, std::index_sequence<I...>) {
    (
        [&] {
          using At = std::remove_cvref_t<std::tuple_element_t<I, std::tuple<Sources...>>>;
          if constexpr (std::is_same_v<At, Source>) {
            if (this->index() == I && std::get<I>(sources_) == &source) out = &std::get<I>(static_cast<Variant&>(*this));
          }
        }(),
        ...);
  }

  std::tuple<const std::remove_cvref_t<Sources>*...> sources_;
};

namespace detail {

std::minstd_rand& select_rng();

template <std::size_t N>
std::array<std::size_t, N> random_order() {
  std::array<std::size_t, N> order;
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Fisher-Yates with a plain remainder: the order only has to be fair between sources, and
  // std::shuffle's distribution cost a busy loop a few percent of its time per input.
  std::minstd_rand& rng = select_rng();
  for (std::size_t i = N; i > 1; --i) std::swap(order[i - 1], order[rng() % i]);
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

// The element of whichever source is ready now, in a fresh random order; none when none is.
template <class... Sources>
std::optional<Selected<Sources...>> try_select(Sources&... sources) {
  using Out = typename Selected<Sources...>::Variant;
  constexpr std::size_t n = sizeof...(Sources);
  auto all = std::tie(sources...);
  for (std::size_t index : detail::random_order<n>())
    if (auto out = detail::poll_at<Out>(all, index, std::make_index_sequence<n>{}))
      return Selected<Sources...>(std::move(*out), all);
  return std::nullopt;
}

// Waits until one of the sources has something to take, taking nothing: for a loop that then
// takes what is waiting in an order of its own.
template <class... Sources>
awaitable<void> wait_ready(Sources&... sources) {
  auto all = std::tie(sources...);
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

// Waits for the first element of any of the sources, checking them in a fresh random order on
// every pass so that none starves. A source has a `value_type` and three hooks: `poll` (empty
// when nothing is ready, nullopt inside when closed), `register_waiter` (true when something
// is ready already) and `unregister_waiter`: queues, one-shots, stop flags, deadlines, tickers
// and the terminal's events. Waiting takes no element, so a select that is cancelled loses
// nothing, and one waiter serves every source: no losing wait is left behind.
template <class... Sources>
awaitable<Selected<Sources...>> select(Sources&... sources) {
  for (;;) {
    if (auto ready = try_select(sources...)) co_return std::move(*ready);
    co_await wait_ready(sources...);
  }
}

}  // namespace kestrel::async
