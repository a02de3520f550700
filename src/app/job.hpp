#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "app/alternative_of.hpp"

namespace kestrel::app {

// What a background job does. Purging the own messages of one channel is the only kind.
struct JobKind {
  struct ClearMessages {
    std::string channel_id;
    std::string label;  // the channel's display name, or "channel"
    friend bool operator==(const ClearMessages&, const ClearMessages&) = default;
  };
  using Kind = std::variant<ClearMessages>;
  JobKind() = default;
  template <alternative_of<Kind> P>
  JobKind(P&& payload) : kind(std::forward<P>(payload)) {}
  Kind kind;
  friend bool operator==(const JobKind&, const JobKind&) = default;
};

// A job's state, from running to its outcome.
struct JobStatus {
  struct Running {
    friend bool operator==(Running, Running) = default;
  };
  struct Done {
    // Of the deletions, those the service answered "not there": someone, or an earlier job,
    // had deleted the message already.
    std::uint32_t already_gone = 0;
    friend bool operator==(Done, Done) = default;
  };
  struct Failed {
    std::string error;
    friend bool operator==(const Failed&, const Failed&) = default;
  };
  struct Cancelled {
    friend bool operator==(Cancelled, Cancelled) = default;
  };
  using Kind = std::variant<Running, Done, Failed, Cancelled>;
  JobStatus() = default;
  template <alternative_of<Kind> P>
  JobStatus(P&& payload) : kind(std::forward<P>(payload)) {}
  Kind kind;
  friend bool operator==(const JobStatus&, const JobStatus&) = default;
};

// A search that waits for the service's index to be built: the wait's number of the most.
struct IndexWait {
  std::uint32_t wait = 0;  // from 1
  std::uint32_t of = 0;
  friend bool operator==(IndexWait, IndexWait) = default;
};

// One background job, kept in `App.jobs` under its id until the program ends.
struct Job {
  std::string id;  // a nonce: lowercase hexadecimal of a random 64-bit number
  JobKind kind;
  JobStatus status;
  std::chrono::system_clock::time_point started_at;
  std::uint32_t done = 0;   // deletions finished, successful or not
  std::uint32_t total = 0;  // own messages found; 0 until reported
  std::optional<IndexWait> index_wait;  // while its search waits for the index
};

}  // namespace kestrel::app
