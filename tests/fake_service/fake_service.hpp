#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fake_service/test_pki.hpp"

namespace kestrel::fake {

using Fields = std::vector<std::pair<std::string, std::string>>;

// One scripted answer.
struct Reply {
  unsigned status = 200;
  Fields headers;
  std::string body;
  std::chrono::milliseconds delay{0};  // before the status line is sent
  bool chunked = false;                // body in chunked transfer encoding, in several chunks
  bool stall_body = false;             // send the headers and half the body, then fall silent
  bool close_after = false;            // close the connection after the reply without saying so
  bool hang_up = false;                // record the request, then close the connection unanswered
  std::function<void()> before_send = {};  // run after the delay, just before the reply goes out
  bool pass = false;                       // from a handler: not its request, the next older route answers
  std::chrono::milliseconds trickle{0};    // the body a byte at a time, this far apart, so never silent for long
  std::string gate = {};                   // after the delay, the reply waits until this file exists

  static Reply json(unsigned status, std::string body) {
    Reply r;
    r.status = status;
    r.headers.emplace_back("content-type", "application/json");
    r.body = std::move(body);
    return r;
  }
  Reply&& header(std::string name, std::string value) && {
    headers.emplace_back(std::move(name), std::move(value));
    return std::move(*this);
  }
};

// What the service received, in arrival order.
struct RecordedRequest {
  std::string method;
  std::string target;
  Fields headers;
  std::string body;
  std::size_t connection = 0;  // 1 for the first connection accepted, and so on

  // The first header of that name, letter case ignored.
  std::optional<std::string> header(std::string_view name) const;
};

// A loopback HTTPS fake of the chat service: listens on 127.0.0.1 (port 0 unless given) with a
// fresh throwaway certificate authority, answers each request from its scripted routes and
// records every request. Runs on its own thread; safe to script and inspect from the test's.
//
// Routes match on method and target, the latest added first, so a test can override one; a route whose target holds no '?' matches any query. An
// unmatched request gets 404 with a JSON body. Later additions (the Gateway's WebSocket, more
// routes, files) hook in where a request is dispatched, in fake_service.cpp.
class FakeService {
 public:
  struct Options {
    std::vector<std::string> dns_names{"localhost"};
    std::vector<std::string> ip_addresses{"127.0.0.1"};
    std::uint16_t port = 0;
    CertFault cert_fault = CertFault::None;
  };

  FakeService();
  explicit FakeService(Options options);
  ~FakeService();
  FakeService(const FakeService&) = delete;
  FakeService& operator=(const FakeService&) = delete;

  std::uint16_t port() const;
  std::string origin() const;  // "https://127.0.0.1:PORT"
  const std::string& ca_pem() const;

  // The replies are given in turn to successive matching requests; the last one repeats.
  void route(std::string method, std::string target, std::vector<Reply> replies);
  void route(std::string method, std::string target, Reply reply) {
    route(std::move(method), std::move(target), std::vector<Reply>{std::move(reply)});
  }
  // A computed answer, for cases a script cannot say.
  void handle(std::string method, std::string target, std::function<Reply(const RecordedRequest&)> handler);

  // Accept connections but never answer the TLS handshake.
  void stall_handshakes(bool on);

  std::vector<RecordedRequest> requests() const;
  std::size_t connections_accepted() const;
  // Called once for every request, on the service's thread, after it is recorded.
  void on_request(std::function<void(const RecordedRequest&)> observer);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace kestrel::fake
