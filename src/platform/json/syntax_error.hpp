#pragma once

// Texts for the tokenizer's own failures and for where in a text a failure arose. Internal to
// the json module.

#include <cstddef>
#include <string>
#include <string_view>

#include <boost/json/error.hpp>

namespace kestrel::json::detail {

// What went wrong with the text itself, in the readers' words.
std::string syntax_error_text(boost::json::error_code ec, std::string_view text, std::size_t offset);

// " at line L column C" for a byte offset: lines and columns count from 1, columns in bytes.
std::string position_suffix(std::string_view text, std::size_t offset);

}  // namespace kestrel::json::detail
