#include <exception>

#include <boost/json/parser.hpp>

#include "platform/json/read.hpp"
#include "platform/json/syntax_error.hpp"

namespace kestrel::json {

Result<boost::json::value> parse(std::string_view text) {
  try {
    boost::json::parse_options options;
    options.max_depth = max_depth;
    boost::json::parser parser({}, options);
    boost::json::error_code ec;
    const std::size_t offset = parser.write_some(text.data(), text.size(), ec);
    if (!ec && offset < text.size()) ec = boost::json::error::extra_data;
    if (ec) {
      return Error(detail::syntax_error_text(ec, text, offset) +
                   detail::position_suffix(text, offset));
    }
    return parser.release();
  } catch (const std::exception& e) {
    return Error(e.what());
  }
}

}  // namespace kestrel::json
