#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kestrel {

// A failure, told as a chain of short context messages, outermost first.
//
//   Error("connection refused").context("send").context("load messages")
//
// has the outer text "load messages" and the chain "load messages: send: connection refused".
// Chains are a handful of messages long, so the outermost sits at the front.
class Error {
 public:
  explicit Error(std::string message) { messages_.push_back(std::move(message)); }
  // A failure whose message is no cause a person takes in at a glance (a sentence that names a
  // URL): `reason` is what `innermost` gives in its place ("500 Internal Server Error").
  Error(std::string message, std::string reason) : reason_(std::move(reason)) {
    messages_.push_back(std::move(message));
  }

  // Wraps the error in one more, outer, message.
  Error& context(std::string outer) & {
    messages_.insert(messages_.begin(), std::move(outer));
    return *this;
  }
  Error&& context(std::string outer) && { return std::move(context(std::move(outer))); }

  // The outermost message: what a status notice or a task's event shows.
  const std::string& outer() const { return messages_.front(); }

  // What a person is told first: the innermost cause, which outer messages only place. The
  // innermost message, or the reason the error was made with.
  const std::string& innermost() const { return reason_ ? *reason_ : messages_.back(); }

  // Every message, outermost first, joined by ": ": what the fatal error line shows.
  std::string chain() const;

  const std::vector<std::string>& messages() const { return messages_; }

  // The same failure reduced to its outermost message, as a task reports it.
  // An error of one message keeps its reason.
  Error outer_only() const { return messages_.size() == 1 ? *this : Error(outer()); }

  friend bool operator==(const Error&, const Error&) = default;

 private:
  std::vector<std::string> messages_;  // never empty
  std::optional<std::string> reason_;   // of the innermost message, when it is no such cause itself
};

// The failure of the system call that just returned, told by errno, in the context `what`.
Error os_error(std::string what);

}  // namespace kestrel
