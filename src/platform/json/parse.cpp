#include <cmath>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/value_stack.hpp>

#include "platform/json/number.hpp"
#include "platform/json/read.hpp"
#include "platform/json/syntax_error.hpp"

namespace kestrel::json {
namespace {

using boost::json::error_code;
using boost::json::string_view;

// Boost.JSON's own value builder, except for two things. Numbers with a fraction or exponent
// are read again from their text, as the record reader does, so both give the same double and
// both refuse one past the range. And the document is pruned by a shape: what the shape does not
// keep is skipped as it streams past, checked by the tokenizer (syntax, UTF-8, depth, numbers)
// but never built.
class ValueHandler {
 public:
  static constexpr std::size_t max_object_size = std::size_t(-1);
  static constexpr std::size_t max_array_size = std::size_t(-1);
  static constexpr std::size_t max_key_size = std::size_t(-1);
  static constexpr std::size_t max_string_size = std::size_t(-1);

  explicit ValueHandler(const Shape& root) : root_(&root) {}

  bool out_of_range() const { return out_of_range_; }
  // Set when a chosen shape's selector came again after the value it chose for.
  bool must_reparse_whole() const { return reparse_; }
  boost::json::value release() { return stack_.release(); }

  bool on_document_begin(error_code&) { return true; }
  bool on_document_end(error_code&) { return true; }
  bool on_object_begin(error_code& ec) { return container_begin(true, ec); }
  bool on_object_end(std::size_t n, error_code&) {
    container_end(true, n);
    return true;
  }
  bool on_array_begin(error_code& ec) { return container_begin(false, ec); }
  bool on_array_end(std::size_t n, error_code&) {
    container_end(false, n);
    return true;
  }
  bool on_key_part(string_view s, std::size_t, error_code&) {
    if (skip_depth_ > 0) return true;
    if (whole_depth_ > 0) {
      stack_.push_chars(s);
    } else {
      key_.append(s.data(), s.size());
    }
    return true;
  }
  bool on_key(string_view s, std::size_t, error_code& ec) {
    if (skip_depth_ > 0) return true;
    if (whole_depth_ > 0) {
      stack_.push_key(s);
      return true;
    }
    key_.append(s.data(), s.size());
    const bool ok = pruned_key(key_, ec);
    key_.clear();
    return ok;
  }
  bool on_string_part(string_view s, std::size_t, error_code&) {
    if (!in_string_) begin_string();
    if (string_kept_) stack_.push_chars(s);
    if (capture_ != nullptr) capture_->append(s.data(), s.size());
    return true;
  }
  bool on_string(string_view s, std::size_t, error_code&) {
    if (!in_string_) begin_string();
    in_string_ = false;
    if (string_kept_) stack_.push_string(s);
    if (capture_ != nullptr) {
      capture_->append(s.data(), s.size());
      capture_ = nullptr;
      levels_.back().selector_seen = true;
    }
    return true;
  }
  bool on_number_part(string_view s, error_code&) {
    number_.append(s.data(), s.size());
    return true;
  }
  bool on_int64(std::int64_t v, string_view, error_code&) {
    number_.clear();
    if (scalar_kept()) stack_.push_int64(v);
    return true;
  }
  bool on_uint64(std::uint64_t v, string_view, error_code&) {
    number_.clear();
    if (scalar_kept()) stack_.push_uint64(v);
    return true;
  }
  bool on_double(double, string_view s, error_code& ec) {
    number_.append(s.data(), s.size());
    const double exact = detail::number_of(number_);
    number_.clear();
    if (!std::isfinite(exact)) {
      out_of_range_ = true;
      ec = boost::json::error::syntax;  // the tokenizer needs some code to stop on
      return false;
    }
    if (scalar_kept()) stack_.push_double(exact);
    return true;
  }
  bool on_bool(bool v, error_code&) {
    if (scalar_kept()) stack_.push_bool(v);
    return true;
  }
  bool on_null(error_code&) {
    if (scalar_kept()) stack_.push_null();
    return true;
  }
  bool on_comment_part(string_view, error_code&) { return true; }
  bool on_comment(string_view, error_code&) { return true; }

 private:
  // An open container that is pruned (whole and skipped ones are only counted).
  struct Level {
    const Shape* shape;
    bool object;
    std::size_t kept = 0;
    const Shape* next = nullptr;  // object: the shape of the value after the last key, or none
    std::string_view selector = {};  // object: the key a chosen member of the shape depends on
    bool selector_next = false;   // the value after the last key is the selector's
    bool selector_seen = false;
    bool chose = false;  // a case was picked by the selector's value
    std::string selector_value = {};
  };

  // The shape of the value that starts now, or nullptr when it is skipped.
  const Shape* begin_value() {
    if (skip_depth_ > 0) return nullptr;
    if (whole_depth_ > 0) return &whole_value;
    if (levels_.empty()) return done_root_ ? nullptr : (done_root_ = true, resolve(root_, nullptr));
    Level& top = levels_.back();
    const Shape* shape = nullptr;
    if (top.object) {
      shape = std::exchange(top.next, nullptr);
      if (std::exchange(top.selector_next, false)) {
        top.selector_seen = false;
        top.selector_value.clear();
        capture_next_ = true;
      }
    } else {
      shape = top.shape->elements;
    }
    if (shape == nullptr) return nullptr;
    ++top.kept;
    return resolve(shape, &top);
  }

  static const Shape* resolve(const Shape* shape, Level* parent) {
    if (shape->kind != Shape::Kind::chosen) return shape;
    if (parent == nullptr || !parent->selector_seen) return &whole_value;
    for (const auto& c : shape->cases) {
      if (c.selector_value == parent->selector_value) {
        parent->chose = true;
        return c.shape;
      }
    }
    return &whole_value;
  }

  bool container_begin(bool object, error_code&) {
    const Shape* shape = begin_value();
    capture_next_ = false;
    if (shape == nullptr) {
      ++skip_depth_;
    } else if (shape->kind == Shape::Kind::whole || (object ? shape->keys.empty() : !shape->elements)) {
      // a container of a kind the shape does not prune is kept as it came
      ++whole_depth_;
    } else {
      Level level{.shape = shape, .object = object};
      if (object) {
        for (const auto& kept : shape->keys) {
          if (kept.shape->kind == Shape::Kind::chosen) level.selector = kept.shape->selector;
        }
      }
      levels_.push_back(std::move(level));
    }
    return true;
  }

  void container_end(bool object, std::size_t n) {
    if (skip_depth_ > 0) {
      --skip_depth_;
      return;
    }
    std::size_t size = n;
    if (whole_depth_ > 0) {
      --whole_depth_;
    } else {
      size = levels_.back().kept;
      levels_.pop_back();
    }
    if (object) {
      stack_.push_object(size);
    } else {
      stack_.push_array(size);
    }
  }

  bool pruned_key(std::string_view key, error_code& ec) {
    Level& top = levels_.back();
    if (!top.selector.empty() && key == top.selector) {
      if (top.chose) {
        // The value already pruned was pruned for an earlier selector: only the whole
        // document can tell what a reader of the last one would see.
        reparse_ = true;
        ec = boost::json::error::syntax;
        return false;
      }
      top.selector_next = true;
    }
    top.next = nullptr;
    for (const auto& kept : top.shape->keys) {
      if (kept.key == key) {
        top.next = kept.shape;
        stack_.push_key(key);
        break;
      }
    }
    return true;
  }

  void begin_string() {
    in_string_ = true;
    string_kept_ = begin_value() != nullptr;
    if (std::exchange(capture_next_, false)) capture_ = &levels_.back().selector_value;
  }

  bool scalar_kept() {
    const bool kept = begin_value() != nullptr;
    capture_next_ = false;
    return kept;
  }

  const Shape* root_;
  bool done_root_ = false;
  std::vector<Level> levels_;
  std::size_t skip_depth_ = 0;   // open containers inside a skipped value
  std::size_t whole_depth_ = 0;  // open containers inside a value kept whole
  bool in_string_ = false;
  bool string_kept_ = false;
  bool capture_next_ = false;
  std::string* capture_ = nullptr;
  std::string key_;  // a key of a pruned object, which may come in parts
  boost::json::value_stack stack_;
  std::string number_;
  bool out_of_range_ = false;
  bool reparse_ = false;
};

}  // namespace

Result<boost::json::value> parse(std::string_view text) { return parse(text, whole_value); }

Result<boost::json::value> parse(std::string_view text, const Shape& shape) {
  try {
    boost::json::parse_options options;
    options.max_depth = max_depth;
    boost::json::basic_parser<ValueHandler> parser(options, shape);
    error_code ec;
    const std::size_t offset = parser.write_some(false, text.data(), text.size(), ec);
    if (!ec && offset < text.size()) ec = boost::json::error::extra_data;
    if (ec && parser.handler().must_reparse_whole()) return parse(text);
    if (ec) {
      const std::string message = parser.handler().out_of_range() ? "number out of range"
                                                                   : detail::syntax_error_text(ec, text, offset);
      return Error(message + detail::position_suffix(text, offset));
    }
    return parser.handler().release();
  } catch (const std::exception& e) {
    return Error(e.what());
  }
}

}  // namespace kestrel::json
