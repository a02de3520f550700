#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "app/app.hpp"
#include "app/wrapped_body_memory.hpp"

namespace kestrel::ui {

// Texts shorter than this are wrapped afresh in every frame, which costs less than keeping them.
inline constexpr std::size_t remembered_text_bytes = 4096;

// The rows of a long text (a message's content, or its decrypted text) wrapped `width` columns
// wide, from the App's memory; made again when the text or a mentioned user's name is not what
// the kept rows were made of, and counted again at another width. Checking costs a comparison
// of the text's bytes, far less than wrapping it.
const app::WrappedBody& wrapped_body(const app::App& app, std::string_view message_id, std::string_view text,
                                     bool decrypted, std::size_t width);

// Calls `on_row(index, row)` for rows [first, end) of `body`, wrapping only from the mark before
// `first` on.
void for_each_wrapped_row(const app::WrappedBody& body, std::size_t first, std::size_t end,
                          const std::function<void(std::size_t, std::string_view)>& on_row);

// Brackets one layout of the shown messages: the kept rows of messages that the layout did not
// ask for (deleted, or in another channel) are dropped at its end.
void begin_wrapped_layout(const app::App& app);
void end_wrapped_layout(const app::App& app);

}  // namespace kestrel::ui
