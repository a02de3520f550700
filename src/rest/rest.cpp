#include "rest/rest.hpp"

#include <mutex>
#include <utility>

#include "platform/async/interval.hpp"
#include "platform/async/semaphore.hpp"
#include "platform/net/https_client.hpp"
#include "platform/net/url.hpp"
#include "rest/retry_wait.hpp"
#include "types/user_agent.hpp"

namespace kestrel::rest {

using Instant = std::chrono::steady_clock::time_point;

constexpr std::size_t request_permits = 4;
constexpr int max_retries = 5;

struct Rest::Shared {
  std::string base_url;
  Transport transport;
  Sleeper sleep;
  Clock now;
  async::Semaphore inflight{request_permits};
  Lines lines;
  // The global gate. A plain mutex: it is held for one read, compare and store, never across
  // a wait, so no coroutine ever blocks on it for long.
  std::mutex gate_mutex;
  std::optional<Instant> global_until;

  // Sleeps while the gate holds an instant in the future; clears an instant that has passed.
  awaitable<void> pass_gate() {
    for (;;) {
      std::optional<std::chrono::steady_clock::duration> pause;
      const Instant at = now();
      {
        std::lock_guard lock(gate_mutex);
        if (global_until && *global_until > at) {
          pause = *global_until - at;
        } else {
          global_until.reset();
        }
      }
      if (!pause) co_return;
      co_await sleep(*pause);
    }
  }

  // The waits longer than `long_wait` under way, and when the last of them ends; told to
  // `on_long_wait` under its lock, so the notices keep their order.
  LongWaitNotice on_long_wait;
  std::mutex long_wait_mutex;
  std::size_t long_waits = 0;
  Instant long_waits_end;

  // Sleeps `wait` out; a long one is announced while it lasts, also when it is cut short.
  awaitable<void> wait_out(std::chrono::steady_clock::duration wait) {
    if (!on_long_wait || wait <= long_wait) co_return co_await sleep(wait);
    struct Announced {
      Shared& shared;
      ~Announced() { shared.end_long_wait(); }
    } announced{*this};
    begin_long_wait(now(), wait);
    co_await sleep(wait);
  }

  void begin_long_wait(Instant at, std::chrono::steady_clock::duration wait) {
    std::lock_guard lock(long_wait_mutex);
    const bool later = long_waits == 0 || at + wait > long_waits_end;
    ++long_waits;
    if (!later) return;
    long_waits_end = at + wait;
    on_long_wait(wait);
  }

  void end_long_wait() {
    std::lock_guard lock(long_wait_mutex);
    if (--long_waits == 0) on_long_wait(std::nullopt);
  }

  // The gate only ever moves forward.
  void push_gate(Instant until) {
    std::lock_guard lock(gate_mutex);
    if (!global_until || *global_until < until) global_until = until;
  }
};

namespace {

awaitable<Result<net::Response>> send_over(net::HttpsClient client, net::Request request) {
  co_return co_await client.send(std::move(request));
}

}  // namespace

Result<Rest> Rest::create(std::string token, Seams seams, LongWaitNotice on_long_wait) {
  auto shared = std::make_shared<Shared>();
  shared->base_url = seams.base_url ? *seams.base_url : api_base();
  if (seams.transport) {
    shared->transport = std::move(seams.transport);
  } else {
    auto client = net::HttpsClient::create({std::string(types::USER_AGENT), seams.tls, seams.timeouts.value_or(net::Timeouts{})});
    if (!client) return std::move(client).error();
    shared->transport = [client = *client](net::Request request) { return send_over(client, std::move(request)); };
  }
  shared->sleep = seams.sleep ? std::move(seams.sleep) : Sleeper(async::sleep_for);
  shared->now = seams.now ? std::move(seams.now) : Clock([] { return std::chrono::steady_clock::now(); });
  shared->on_long_wait = std::move(on_long_wait);
  return Rest(std::move(shared), std::move(token));
}

net::Request Rest::auth(net::Request request) const {
  std::erase_if(request.headers, [](const net::Header& h) { return net::find_header({h}, "authorization").has_value(); });
  request.headers.push_back({"Authorization", token_});
  return request;
}

awaitable<Result<net::Response>> Rest::send(RequestBuilder build, std::optional<TakeBack> take_back) const {
  const auto shared = shared_;
  auto permit = co_await shared->inflight.acquire();
  co_await shared->pass_gate();
  for (int retries = 0;; ++retries) {
    if (take_back && !take_back->begin_attempt()) co_return Error(std::string(taken_back_reason));
    auto request = build();
    if (!request) co_return std::move(request).error();
    // A control character would split the header; nothing of such a request may leave.
    if (net::has_control_character(token_)) co_return Error("invalid header value").context("builder error");
    net::Request authorized = auth(std::move(*request));
    auto reply = co_await shared->transport(std::move(authorized));
    if (!reply || reply->status() != 429 || retries == max_retries) co_return reply;

    const bool global = is_global_limit(*reply);
    auto read = co_await reply->text();
    std::string body = read ? std::move(*read) : std::string();  // unreadable counts as empty
    const auto wait = retry_wait(*reply, body);
    if (!wait) {
      // No sane wait: this 429 is the final reply, handed on with the body it had.
      co_return net::Response::with_body(reply->status(), reply->headers(), reply->url(), std::move(body));
    }
    if (global) shared->push_gate(shared->now() + *wait);
    if (take_back) take_back->attempt_refused();
    permit.release();
    co_await shared->wait_out(*wait);
    permit = co_await shared->inflight.acquire();
  }
}

Result<std::string> Rest::url(std::string_view path_template, std::initializer_list<std::string_view> values) const {
  std::string out = shared_->base_url;
  const auto* value = values.begin();
  bool in_query = false;
  for (std::size_t i = 0; i < path_template.size(); ++i) {
    if (path_template.compare(i, 2, "{}") == 0 && value != values.end()) {
      if (in_query) {
        out += net::query_value(*value);
      } else {
        auto segment = net::path_segment(*value);
        if (!segment) return std::move(segment).error();
        out += *segment;
      }
      ++value;
      ++i;
      continue;
    }
    if (path_template[i] == '?') in_query = true;
    out += path_template[i];
  }
  return out;
}

const std::string& Rest::base_url() const { return shared_->base_url; }

Turn Rest::line_up(std::string_view line, std::string key) const { return shared_->lines.take(line, std::move(key)); }

bool Rest::settle_turn(std::string_view key) const { return shared_->lines.settle(key); }

awaitable<void> Rest::pause(std::chrono::steady_clock::duration wait) const {
  const auto shared = shared_;
  co_await shared->sleep(wait);
}

awaitable<Result<net::Response>> Rest::send_plain(net::Request request) const {
  const auto shared = shared_;
  co_return co_await shared->transport(std::move(request));
}

}  // namespace kestrel::rest
