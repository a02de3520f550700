#pragma once

// Runs one JSON text through both reading paths: straight from the text, and from the value
// that json::parse makes of it, so that tables can hold the two paths to the same rules.

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/json/read.hpp"

namespace kestrel::testing {

template <class T>
struct BothPaths {
  Result<T> text;
  Result<T> value;
};

template <class T>
BothPaths<T> read_both(std::string_view text) {
  auto parsed = json::parse(text);
  return {json::read<T>(text),
          parsed ? json::from_value<T>(*parsed) : Result<T>(std::move(parsed).error())};
}

// Both paths read the text, to the same record.
template <class T>
::testing::AssertionResult both_read(const BothPaths<T>& r) {
  if (!r.text) return ::testing::AssertionFailure() << "text path: " << r.text.error().chain();
  if (!r.value) return ::testing::AssertionFailure() << "value path: " << r.value.error().chain();
  if (!(*r.text == *r.value)) return ::testing::AssertionFailure() << "the paths disagree";
  return ::testing::AssertionSuccess();
}

// Both paths refuse with `message`; the text path adds where it arose.
template <class T>
::testing::AssertionResult both_refuse(const BothPaths<T>& r, const std::string& message) {
  if (r.text) return ::testing::AssertionFailure() << "text path read it";
  if (r.value) return ::testing::AssertionFailure() << "value path read it";
  const std::string& text_error = r.text.error().chain();
  if (!text_error.starts_with(message + " at line ")) {
    return ::testing::AssertionFailure() << "text path: " << text_error;
  }
  if (r.value.error().chain() != message) {
    return ::testing::AssertionFailure() << "value path: " << r.value.error().chain();
  }
  return ::testing::AssertionSuccess();
}

}  // namespace kestrel::testing
