#pragma once

// The one rule engine behind both readers: it takes a stream of JSON events (from the text
// tokenizer or from a walk over a parsed value) and fills a declared record, list or field.
// Internal to the json module.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/value.hpp>
#include <boost/json/value_stack.hpp>

#include "platform/json/record.hpp"

namespace kestrel::json::detail {

class Builder {
 public:
  Builder(const Type& root, void* out) : root_{&root, out} {}

  // Each event returns false on the first broken rule; error() then tells which.
  bool object_begin();
  bool object_end(std::size_t pairs);
  bool array_begin();
  bool array_end(std::size_t elements);
  bool key(std::string_view key);
  bool string_part(std::string_view part);
  bool string(std::string_view last_part);
  bool int64(std::int64_t v);
  bool uint64(std::uint64_t v);
  bool floating(double v);
  bool boolean(bool v);
  bool null();

  // What the next value goes to, so that a walk over a parsed value can hand a raw field its
  // value whole and jump over unknown keys' values.
  enum class Next : std::uint8_t { skipped, raw, other };
  Next next() const;
  void skip_value();                           // when next() is skipped
  void raw_value(const boost::json::value& v);  // when next() is raw

  const std::string& error() const { return error_; }

 private:
  struct Target {
    const Type* type;  // nullptr: the value is skipped
    void* dest;
  };
  enum class Mode : std::uint8_t { record_object, record_array, list };
  struct Frame {
    Mode mode;
    const Type* type;
    void* dest;
    std::uint64_t seen = 0;          // record_object: fields met so far
    std::size_t count = 0;           // record_array: elements met so far
    const Field* pending = nullptr;  // record_object: the field of the value after a key
  };
  enum class StringSink : std::uint8_t { none, field, raw, skip, refused };

  Target take_target();
  static Target present(Target t);
  bool enter();
  bool container_begin(bool object);
  bool container_end(bool object, std::size_t size);
  bool begin_string();
  bool complete_object(const Frame& f);
  bool complete_array(const Frame& f, std::size_t elements);
  template <class N>
  bool integer(N v);
  template <class T, class N>
  bool put_integer(Target t, N v);
  void begin_raw(const Type& type, void* dest);
  bool fail(std::string message);
  bool refuse_type(const std::string& unexpected, const Type& expected);

  Target root_;
  std::vector<Frame> stack_;
  std::size_t depth_ = 0;       // every open container, read, skipped or raw
  std::size_t skip_depth_ = 0;  // open containers inside a skipped value
  std::size_t raw_depth_ = 0;   // open containers inside a raw value
  std::optional<boost::json::value_stack> raw_;
  const Type* raw_type_ = nullptr;  // the raw value being read and where it goes
  void* raw_dest_ = nullptr;
  StringSink string_sink_ = StringSink::none;
  std::string* string_dest_ = nullptr;
  const Type* string_type_ = nullptr;
  std::string scratch_;  // a string that is not stored in a text field
  std::string error_;
};

}  // namespace kestrel::json::detail
