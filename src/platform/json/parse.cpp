#include <cmath>
#include <exception>
#include <string>

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/value_stack.hpp>

#include "platform/json/number.hpp"
#include "platform/json/read.hpp"
#include "platform/json/syntax_error.hpp"

namespace kestrel::json {
namespace {

using boost::json::error_code;
using boost::json::string_view;

// Boost.JSON's own value builder, except for numbers with a fraction or exponent: those are
// read again from their text, as the record reader does, so both give the same double and
// both refuse one past the range.
class ValueHandler {
 public:
  static constexpr std::size_t max_object_size = std::size_t(-1);
  static constexpr std::size_t max_array_size = std::size_t(-1);
  static constexpr std::size_t max_key_size = std::size_t(-1);
  static constexpr std::size_t max_string_size = std::size_t(-1);

  bool out_of_range() const { return out_of_range_; }
  boost::json::value release() { return stack_.release(); }

  bool on_document_begin(error_code&) { return true; }
  bool on_document_end(error_code&) { return true; }
  bool on_object_begin(error_code&) { return true; }
  bool on_object_end(std::size_t n, error_code&) {
    stack_.push_object(n);
    return true;
  }
  bool on_array_begin(error_code&) { return true; }
  bool on_array_end(std::size_t n, error_code&) {
    stack_.push_array(n);
    return true;
  }
  bool on_key_part(string_view s, std::size_t, error_code&) {
    stack_.push_chars(s);
    return true;
  }
  bool on_key(string_view s, std::size_t, error_code&) {
    stack_.push_key(s);
    return true;
  }
  bool on_string_part(string_view s, std::size_t, error_code&) {
    stack_.push_chars(s);
    return true;
  }
  bool on_string(string_view s, std::size_t, error_code&) {
    stack_.push_string(s);
    return true;
  }
  bool on_number_part(string_view s, error_code&) {
    number_.append(s.data(), s.size());
    return true;
  }
  bool on_int64(std::int64_t v, string_view, error_code&) {
    number_.clear();
    stack_.push_int64(v);
    return true;
  }
  bool on_uint64(std::uint64_t v, string_view, error_code&) {
    number_.clear();
    stack_.push_uint64(v);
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
    stack_.push_double(exact);
    return true;
  }
  bool on_bool(bool v, error_code&) {
    stack_.push_bool(v);
    return true;
  }
  bool on_null(error_code&) {
    stack_.push_null();
    return true;
  }
  bool on_comment_part(string_view, error_code&) { return true; }
  bool on_comment(string_view, error_code&) { return true; }

 private:
  boost::json::value_stack stack_;
  std::string number_;
  bool out_of_range_ = false;
};

}  // namespace

Result<boost::json::value> parse(std::string_view text) {
  try {
    boost::json::parse_options options;
    options.max_depth = max_depth;
    boost::json::basic_parser<ValueHandler> parser(options);
    error_code ec;
    const std::size_t offset = parser.write_some(false, text.data(), text.size(), ec);
    if (!ec && offset < text.size()) ec = boost::json::error::extra_data;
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
