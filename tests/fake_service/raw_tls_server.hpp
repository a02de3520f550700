#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace kestrel::fake {

// A loopback TLS listener that answers each request with bytes a test gives, as they stand:
// for replies no well-behaved server writes (an interim status before the real one, two
// replies to one request, a status out of range, a body cut short).
class RawTlsServer {
 public:
  // How a connection ends after its answer is written.
  enum class End {
    KeepOpen,   // read the next request on it
    HangUp,     // close the socket without TLS's close_notify
    Reset,      // close with a TCP reset
  };
  struct Answer {
    std::string bytes;
    End end = End::KeepOpen;
  };

  // The requests get the answers in turn, across connections; the last one repeats.
  explicit RawTlsServer(std::vector<Answer> answers);
  ~RawTlsServer();
  RawTlsServer(const RawTlsServer&) = delete;
  RawTlsServer& operator=(const RawTlsServer&) = delete;

  std::string origin() const;  // "https://127.0.0.1:PORT"
  const std::string& ca_pem() const;
  std::size_t connections_accepted() const;
  std::size_t requests() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace kestrel::fake
