// Reading from text: Boost.JSON's tokenizer feeds the rule engine directly, so a reply body
// becomes records without a JSON value in between.

#include <exception>
#include <string>

#include <boost/json/basic_parser_impl.hpp>

#include "platform/json/builder.hpp"
#include "platform/json/number.hpp"
#include "platform/json/read.hpp"
#include "platform/json/syntax_error.hpp"

namespace kestrel::json {
namespace {

using boost::json::error_code;
using boost::json::string_view;

class TextHandler {
 public:
  static constexpr std::size_t max_object_size = std::size_t(-1);
  static constexpr std::size_t max_array_size = std::size_t(-1);
  static constexpr std::size_t max_key_size = std::size_t(-1);
  static constexpr std::size_t max_string_size = std::size_t(-1);

  TextHandler(const Type& type, void* out) : builder_(type, out) {}

  // Set when the rule engine, not the tokenizer, stopped the reading.
  bool refused() const { return refused_; }
  const std::string& error() const { return builder_.error(); }

  bool on_document_begin(error_code&) { return true; }
  bool on_document_end(error_code&) { return true; }
  bool on_object_begin(error_code& ec) { return check(builder_.object_begin(), ec); }
  bool on_object_end(std::size_t n, error_code& ec) { return check(builder_.object_end(n), ec); }
  bool on_array_begin(error_code& ec) { return check(builder_.array_begin(), ec); }
  bool on_array_end(std::size_t n, error_code& ec) { return check(builder_.array_end(n), ec); }
  bool on_key_part(string_view s, std::size_t, error_code&) {
    key_.append(s.data(), s.size());
    return true;
  }
  bool on_key(string_view s, std::size_t, error_code& ec) {
    if (key_.empty()) return check(builder_.key(s), ec);
    key_.append(s.data(), s.size());
    const bool ok = builder_.key(key_);
    key_.clear();
    return check(ok, ec);
  }
  bool on_string_part(string_view s, std::size_t, error_code& ec) {
    return check(builder_.string_part(s), ec);
  }
  bool on_string(string_view s, std::size_t, error_code& ec) {
    return check(builder_.string(s), ec);
  }
  bool on_number_part(string_view s, error_code&) {
    number_.append(s.data(), s.size());
    return true;
  }
  bool on_int64(std::int64_t v, string_view, error_code& ec) {
    number_.clear();
    return check(builder_.int64(v), ec);
  }
  bool on_uint64(std::uint64_t v, string_view, error_code& ec) {
    number_.clear();
    return check(builder_.uint64(v), ec);
  }
  // Read again from its text: the tokenizer's own value can be off in the last place and
  // gives NaN for "0e400".
  bool on_double(double, string_view s, error_code& ec) {
    number_.append(s.data(), s.size());
    const double exact = detail::number_of(number_);
    number_.clear();
    return check(builder_.floating(exact), ec);
  }
  bool on_bool(bool v, error_code& ec) { return check(builder_.boolean(v), ec); }
  bool on_null(error_code& ec) { return check(builder_.null(), ec); }
  bool on_comment_part(string_view, error_code&) { return true; }
  bool on_comment(string_view, error_code&) { return true; }

 private:
  bool check(bool ok, error_code& ec) {
    if (!ok) {
      refused_ = true;
      ec = boost::json::error::syntax;  // the tokenizer needs some code to stop on
    }
    return ok;
  }

  detail::Builder builder_;
  std::string key_;     // a key that came in parts
  std::string number_;  // a number that came in parts
  bool refused_ = false;
};

}  // namespace

Status read_into(std::string_view text, const Type& type, void* out) {
  try {
    boost::json::parse_options options;
    options.max_depth = max_depth;
    boost::json::basic_parser<TextHandler> parser(options, type, out);
    error_code ec;
    const std::size_t offset = parser.write_some(false, text.data(), text.size(), ec);
    if (!ec && offset < text.size()) ec = boost::json::error::extra_data;
    if (!ec) return {};
    const std::string message = parser.handler().refused()
                                    ? parser.handler().error()
                                    : detail::syntax_error_text(ec, text, offset);
    return Error(message + detail::position_suffix(text, offset));
  } catch (const std::exception& e) {
    return Error(e.what());
  }
}

}  // namespace kestrel::json
