/*
 * Fills a declared destination from a stream of JSON events, one call per event. A stack of frames
 * tracks the open record or list being filled, and take_target consumes the next destination from
 * its top, so a record object's key must come before its value and each key feeds one value. A
 * container with no destination raises skip_depth_; a raw one raises raw_depth_ and is rebuilt in
 * a boost::json value_stack. While either count is above zero, later events only count or collect.
 * Every event returns false with error_ set at the first broken rule.
 */
#include "platform/json/builder.hpp"

#include <cmath>

#include <utility>

#include <fmt/format.h>

#include "platform/json/read.hpp"
#include "platform/json/write.hpp"

namespace kestrel::json::detail {
namespace {

// Service texts can be long and hold anything: an error quotes a JSON-escaped head of them.
constexpr std::size_t quoted_bytes = 48;

// Records are named by their struct name; every other type carries its own expected text.
std::string expecting(const Type& type) {
  if (type.kind == Kind::record) return fmt::format("struct {}", type.record->name);
  return std::string(type.expecting);
}

// Example: a record named Point with two fields gives "struct Point with 2 elements".
std::string positional(const RecordType& record) {
  return fmt::format("struct {} with {} elements", record.name, record.fields.size());
}

std::string describe_string(std::string_view s) {
  std::string quoted;
  if (s.size() <= quoted_bytes) {
    append_string(quoted, s);
  } else {
    // Steps back over UTF-8 continuation bytes (top bits 10) so the head never splits a character:
    // if byte 48 continues a character whose lead byte is 47, the head is the first 47 bytes.
    std::size_t cut = quoted_bytes;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
    append_string(quoted, s.substr(0, cut));
    // The ellipsis goes just inside the closing quote, so the error shows that the text was cut.
    quoted.insert(quoted.size() - 1, "…");
  }
  return "string " + quoted;
}

// The bit of field i in a frame's 64-bit seen mask.
std::uint64_t bit(std::size_t i) { return std::uint64_t{1} << i; }

}  // namespace

// Keeps the message for error() and returns false, so each rule can end with return fail(...).
bool Builder::fail(std::string message) {
  error_ = std::move(message);
  return false;
}

bool Builder::refuse_type(const std::string& unexpected, const Type& expected) {
  return fail(fmt::format("invalid type: {}, expected {}", unexpected, expecting(expected)));
}

// depth_ counts every open container, skipped and raw ones too, and container_end lowers it again,
// so a deep unknown member is refused just like a read one.
bool Builder::enter() {
  if (++depth_ > max_depth) return fail("recursion limit exceeded");
  return true;
}

// Consumes the destination of the value that starts now: the root when no container is open,
// otherwise one taken from the top frame. A nullptr type means the value is skipped.
Builder::Target Builder::take_target() {
  if (stack_.empty()) return root_;
  Frame& f = stack_.back();
  switch (f.mode) {
    case Mode::record_object: {
      // Clearing pending means a value after an unknown key, or a second value without a new key,
      // is skipped.
      const Field* field = std::exchange(f.pending, nullptr);
      if (field == nullptr) return {nullptr, nullptr};
      return {field->type, field->at(f.dest)};
    }
    case Mode::record_array: {
      const auto fields = f.type->record->fields;
      // count grows even past the last field, so every extra element of a too-long array is
      // skipped.
      const std::size_t i = f.count++;
      if (i >= fields.size()) return {nullptr, nullptr};  // too long: refused at its end
      return {fields[i].type, fields[i].at(f.dest)};
    }
    case Mode::list:
      // Each list element is appended as it starts and then filled in place.
      return {f.type->inner, f.type->emplace(f.dest)};
  }
  return {nullptr, nullptr};
}

// The target of a value that is not null: an optional field is engaged first.
Builder::Target Builder::present(Target t) {
  // Loops so that nested optionals are each engaged before the innermost value is written.
  while (t.type->kind == Kind::optional) {
    t.dest = t.type->emplace(t.dest);
    t.type = t.type->inner;
  }
  return t;
}

// Peeks at what take_target would return without consuming it; an optional is looked through once,
// so an optional raw field still reports raw.
Builder::Next Builder::next() const {
  if (skip_depth_ > 0) return Next::skipped;
  const Type* type = nullptr;
  if (stack_.empty()) {
    type = root_.type;
  } else {
    const Frame& f = stack_.back();
    switch (f.mode) {
      case Mode::record_object:
        type = f.pending ? f.pending->type : nullptr;
        break;
      case Mode::record_array:
        type = f.count < f.type->record->fields.size() ? f.type->record->fields[f.count].type
                                                       : nullptr;
        break;
      case Mode::list:
        type = f.type->inner;
        break;
    }
  }
  if (type == nullptr) return Next::skipped;
  if (type->kind == Kind::optional) type = type->inner;
  return type->kind == Kind::raw ? Next::raw : Next::other;
}

// Taking the target still advances the frame: pending is cleared or the positional count moves on.
void Builder::skip_value() { take_target(); }

// A null into an optional disengages it; anything else engages the optional and hands the whole
// parsed value to the field's assign.
void Builder::raw_value(const boost::json::value& v) {
  Target t = take_target();
  if (t.type->kind == Kind::optional) {
    if (v.is_null()) {
      t.type->reset(t.dest);
      return;
    }
    t = present(t);
  }
  t.type->assign(t.dest, v);
}

// The value_stack is made once and reset for each raw value; raw_depth_ starts at 1 for the
// container just opened.
void Builder::begin_raw(const Type& type, void* dest) {
  if (!raw_) raw_.emplace();
  raw_->reset();
  raw_type_ = &type;
  raw_dest_ = dest;
  raw_depth_ = 1;
}

bool Builder::object_begin() { return container_begin(true); }
bool Builder::array_begin() { return container_begin(false); }
bool Builder::object_end(std::size_t pairs) { return container_end(true, pairs); }
bool Builder::array_end(std::size_t elements) { return container_end(false, elements); }

// enter runs first so skipped and raw containers count toward the depth limit. A record takes an
// object by key or an array by position; a list takes only an array, so an object meant for one is
// refused as a map.
bool Builder::container_begin(bool object) {
  if (!enter()) return false;
  if (skip_depth_ > 0) {
    ++skip_depth_;
    return true;
  }
  if (raw_depth_ > 0) {
    ++raw_depth_;
    return true;
  }
  Target t = take_target();
  if (t.type == nullptr) {
    skip_depth_ = 1;
    return true;
  }
  t = present(t);
  switch (t.type->kind) {
    case Kind::record:
      stack_.push_back(Frame{object ? Mode::record_object : Mode::record_array, t.type, t.dest});
      return true;
    case Kind::list:
      if (object) break;
      t.type->reset(t.dest);  // a member's default elements are replaced, not extended
      stack_.push_back(Frame{Mode::list, t.type, t.dest});
      return true;
    case Kind::raw:
      begin_raw(*t.type, t.dest);
      return true;
    default:
      break;
  }
  return refuse_type(object ? "map" : "sequence", *t.type);
}

// `size` counts the pairs of an object or the elements of an array.
bool Builder::container_end(bool object, std::size_t size) {
  // Matches the enter in container_begin, for every kind of container.
  --depth_;
  if (skip_depth_ > 0) {
    --skip_depth_;
    return true;
  }
  if (raw_depth_ > 0) {
    if (object) {
      raw_->push_object(size);
    } else {
      raw_->push_array(size);
    }
    // When the outermost raw container closes, the rebuilt value is assigned to the field that
    // began it.
    if (--raw_depth_ == 0) raw_type_->assign(raw_dest_, raw_->release());
    return true;
  }
  // Copied before the pop, which would otherwise leave the reference dangling.
  const Frame f = stack_.back();
  stack_.pop_back();
  switch (f.mode) {
    case Mode::record_object:
      return complete_object(f);
    case Mode::record_array:
      return complete_array(f, size);
    case Mode::list:
      return true;
  }
  return true;
}

// Missing fields take their defaults; the first missing required one, in declaration order,
// is the one named.
bool Builder::complete_object(const Frame& f) {
  // The seen mask was filled by key(); a field that is not required may stay unseen.
  const auto fields = f.type->record->fields;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (!(f.seen & bit(i)) && fields[i].presence == Presence::required) {
      return fail(fmt::format("missing field `{}`", fields[i].key));
    }
  }
  return true;
}

bool Builder::complete_array(const Frame& f, std::size_t elements) {
  const RecordType& record = *f.type->record;
  // Example: with three fields of which only the last is not required, two or three elements pass,
  // one fails, and four are refused as "invalid length 4".
  bool complete = elements <= record.fields.size();
  for (std::size_t i = elements; complete && i < record.fields.size(); ++i) {
    complete = record.fields[i].presence != Presence::required;
  }
  if (complete) return true;
  return fail(fmt::format("invalid length {}, expected {}", elements, positional(record)));
}

bool Builder::key(std::string_view key) {
  if (skip_depth_ > 0) return true;
  if (raw_depth_ > 0) {
    raw_->push_key(key);
    return true;
  }
  Frame& f = stack_.back();
  const auto fields = f.type->record->fields;
  // A linear search by key. A repeated key is refused rather than overwriting the first value, and
  // an unknown key leaves pending empty so its value is skipped.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].key != key) continue;
    if (f.seen & bit(i)) return fail(fmt::format("duplicate field `{}`", key));
    f.seen |= bit(i);
    f.pending = &fields[i];
    return true;
  }
  f.pending = nullptr;
  return true;
}

// Chosen on a string's first part, or on its only part. A text field is cleared and appended to
// directly; a raw target collects the text in scratch_ to assign it as a JSON string, and a
// refused one collects it to quote in the error.
bool Builder::begin_string() {
  Target t = take_target();
  if (t.type == nullptr) {
    string_sink_ = StringSink::skip;
    return true;
  }
  t = present(t);
  scratch_.clear();
  switch (t.type->kind) {
    case Kind::string:
      string_sink_ = StringSink::field;
      string_dest_ = static_cast<std::string*>(t.dest);
      string_dest_->clear();  // a member's default text is replaced, not extended
      return true;
    case Kind::raw:
      string_sink_ = StringSink::raw;
      raw_type_ = t.type;
      raw_dest_ = t.dest;
      return true;
    default:
      string_sink_ = StringSink::refused;
      string_type_ = t.type;
      return true;
  }
}

bool Builder::string_part(std::string_view part) {
  if (skip_depth_ > 0) return true;
  if (raw_depth_ > 0) {
    raw_->push_chars(part);
    return true;
  }
  // none marks the first part of a new string.
  if (string_sink_ == StringSink::none) begin_string();
  if (string_sink_ == StringSink::field) {
    string_dest_->append(part);
  } else if (string_sink_ != StringSink::skip) {
    scratch_.append(part);
  }
  return true;
}

bool Builder::string(std::string_view last_part) {
  if (skip_depth_ > 0) return true;
  if (raw_depth_ > 0) {
    raw_->push_string(last_part);
    return true;
  }
  if (string_sink_ == StringSink::none) begin_string();
  // Reset to none so the next string chooses its own sink.
  const StringSink sink = std::exchange(string_sink_, StringSink::none);
  switch (sink) {
    case StringSink::field:
      string_dest_->append(last_part);
      return true;
    case StringSink::raw:
      scratch_.append(last_part);
      raw_type_->assign(raw_dest_, boost::json::string(scratch_));
      return true;
    case StringSink::refused:
      scratch_.append(last_part);
      return refuse_type(describe_string(scratch_), *string_type_);
    default:
      return true;
  }
}

template <class T, class N>
bool Builder::put_integer(Target t, N v) {
  // std::in_range compares across signedness without converting first: 300 into a u8, or -1 into a
  // u64, fails.
  if (!std::in_range<T>(v)) {
    return fail(fmt::format("invalid value: integer `{}`, expected {}", v, expecting(*t.type)));
  }
  *static_cast<T*>(t.dest) = static_cast<T>(v);
  return true;
}

template <class N>
bool Builder::integer(N v) {
  if (skip_depth_ > 0) return true;
  if (raw_depth_ > 0) {
    // A raw value keeps the signedness it arrived with.
    if constexpr (std::is_signed_v<N>) {
      raw_->push_int64(v);
    } else {
      raw_->push_uint64(v);
    }
    return true;
  }
  Target t = take_target();
  if (t.type == nullptr) return true;
  t = present(t);
  switch (t.type->kind) {
    case Kind::u8:
      return put_integer<std::uint8_t>(t, v);
    case Kind::i32:
      return put_integer<std::int32_t>(t, v);
    case Kind::u32:
      return put_integer<std::uint32_t>(t, v);
    case Kind::u64:
      return put_integer<std::uint64_t>(t, v);
    case Kind::raw:
      t.type->assign(t.dest, v);
      return true;
    default:
      return refuse_type(fmt::format("integer `{}`", v), *t.type);
  }
}

bool Builder::int64(std::int64_t v) { return integer(v); }
bool Builder::uint64(std::uint64_t v) { return integer(v); }

bool Builder::floating(double v) {
  // Anywhere in a document, skipped or not, so both readers refuse the same texts.
  if (!std::isfinite(v)) return fail("number out of range");
  if (skip_depth_ > 0) return true;
  if (raw_depth_ > 0) {
    raw_->push_double(v);
    return true;
  }
  Target t = take_target();
  if (t.type == nullptr) return true;
  t = present(t);
  if (t.type->kind == Kind::raw) {
    t.type->assign(t.dest, v);
    return true;
  }
  // Only raw fields take a fraction; 2.0 into an integer field is refused too.
  return refuse_type(fmt::format("floating point `{}`", format_double(v)), *t.type);
}

bool Builder::boolean(bool v) {
  if (skip_depth_ > 0) return true;
  if (raw_depth_ > 0) {
    raw_->push_bool(v);
    return true;
  }
  Target t = take_target();
  if (t.type == nullptr) return true;
  t = present(t);
  switch (t.type->kind) {
    case Kind::boolean:
      *static_cast<bool*>(t.dest) = v;
      return true;
    case Kind::raw:
      t.type->assign(t.dest, v);
      return true;
    default:
      return refuse_type(fmt::format("boolean `{}`", v), *t.type);
  }
}

bool Builder::null() {
  if (skip_depth_ > 0) return true;
  if (raw_depth_ > 0) {
    raw_->push_null();
    return true;
  }
  Target t = take_target();
  if (t.type == nullptr) return true;
  // Null does not pass through present, so an optional target is disengaged rather than engaged,
  // and an optional raw field ends up empty instead of holding JSON null.
  switch (t.type->kind) {
    case Kind::optional:
      t.type->reset(t.dest);
      return true;
    case Kind::raw:
      t.type->assign(t.dest, nullptr);
      return true;
    default:
      return refuse_type("null", *t.type);
  }
}

// A copy on the default storage: the source may live in a short-lived arena.
void assign_json_value(void* dest, const boost::json::value& v) {
  *static_cast<boost::json::value*>(dest) = boost::json::value(v, boost::json::storage_ptr());
}

boost::json::value json_value_of(const void* v) { return *static_cast<const boost::json::value*>(v); }

}  // namespace kestrel::json::detail
