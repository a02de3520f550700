#include "platform/image/kitty.hpp"

#include <fmt/format.h>

#include <vector>

#include "platform/crypto/base64.hpp"
#include "platform/image/resize.hpp"

namespace kestrel::image {
namespace {

constexpr std::string_view esc = "\x1b";
constexpr std::string_view string_terminator = "\x1b\\";

std::string graphics_command(std::string_view keys, std::string_view payload, bool tmux) {
  // A command without data, such as a delete, has no ";" either.
  std::string command = payload.empty()
                            ? fmt::format("{}_G{}{}", esc, keys, string_terminator)
                            : fmt::format("{}_G{};{}{}", esc, keys, payload, string_terminator);
  return tmux ? tmux_passthrough(command) : command;
}

// Only the first command carries the keys; the rest say whether more follow.
void append_chunked(std::string& out, std::string_view first_keys, std::string_view data, bool tmux) {
  for (std::size_t at = 0; at < data.size() || at == 0; at += kitty_chunk_size) {
    const bool more = at + kitty_chunk_size < data.size();
    const std::string keys =
        at == 0 ? fmt::format("{},m={}", first_keys, more ? 1 : 0) : fmt::format("m={}", more ? 1 : 0);
    out += graphics_command(keys, data.substr(at, kitty_chunk_size), tmux);
  }
}

}  // namespace

std::string tmux_passthrough(std::string_view sequence) {
  std::string out = "\x1bPtmux;";
  for (char c : sequence) {
    if (c == '\x1b') out += '\x1b';
    out += c;
  }
  out += string_terminator;
  return out;
}

Result<KittyPicture> encode_kitty(const Image& picture, CellRect target, std::uint32_t id,
                                  bool wrap_for_tmux) {
  target = addressable(target);
  const Fit fit = fit_into(picture.width, picture.height, target.width, target.height);
  if (fit.empty()) return KittyPicture{{target.x, target.y, 0, 0}, 0, {}};

  auto scaled = resize(picture, fit.pixel_width, fit.pixel_height);
  if (!scaled) return std::move(scaled).error().context("Kitty picture");
  // Sent at the full size of its cells, so the terminal, whatever its real cell size, stretches
  // it over exactly those cells and never beyond.
  const std::uint32_t width = std::uint32_t(fit.columns) * cell_width_px;
  const std::uint32_t height = std::uint32_t(fit.rows) * cell_height_px;
  const Image canvas = place_top_left(*scaled, width, height);

  const std::string data = crypto::base64_encode(canvas.rgba);
  KittyPicture out{{target.x, target.y, fit.columns, fit.rows}, id, {}};
  // Room for the data and, per chunk, its command and wrapping (escapes are not in base64).
  out.sequence.reserve(data.size() + (data.size() / kitty_chunk_size + 1) * 32 + 128);
  out.sequence += fmt::format("{}7{}[{};{}H", esc, esc, target.y + 1, target.x + 1);
  // a=T sends and shows at once; q=2 keeps the terminal from answering into our input;
  // C=1 leaves the cursor where it is.
  const std::string keys = fmt::format("a=T,f=32,s={},v={},i={},c={},r={},C=1,q=2", width, height,
                                       id, fit.columns, fit.rows);
  append_chunked(out.sequence, keys, data, wrap_for_tmux);
  out.sequence += fmt::format("{}8", esc);
  return out;
}

std::string kitty_delete(std::uint32_t id, bool wrap_for_tmux) {
  return graphics_command(fmt::format("a=d,d=I,i={},q=2", id), "", wrap_for_tmux);
}

std::string kitty_delete_all(bool wrap_for_tmux) { return graphics_command("a=d,d=A,q=2", "", wrap_for_tmux); }

}  // namespace kestrel::image
