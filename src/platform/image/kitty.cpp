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

// One placement of an image per corner cell, so that the same picture shown twice can be hidden
// in one place and kept in the other. Never 0, which would mean "no placement id".
std::uint32_t placement_id(CellRect area) { return (std::uint32_t{area.y} << 16 | area.x) + 1; }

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
  std::string transmit;
  // Room for the data and, per chunk, its command and wrapping (escapes are not in base64).
  transmit.reserve(data.size() + (data.size() / kitty_chunk_size + 1) * 32 + 64);
  // a=t only stores the picture: where the cursor is while its chunks go out does not matter,
  // which it would for a=T, shown where the terminal's cursor is at the last chunk. Inside tmux
  // that is not where the program put it: tmux writes each passthrough with the real terminal's
  // cursor wherever tmux last left it, and homes it after each one.
  // q=2 keeps the terminal from answering into our input.
  const std::string keys = fmt::format("a=t,f=32,s={},v={},i={},q=2", width, height, id);
  append_chunked(transmit, keys, data, wrap_for_tmux);
  return KittyPicture{{target.x, target.y, fit.columns, fit.rows}, id,
                      std::make_shared<const std::string>(std::move(transmit))};
}

std::string kitty_place(std::uint32_t id, CellRect area, bool wrap_for_tmux) {
  std::string out = fmt::format("{}7{}[{};{}H", esc, esc, area.y + 1, area.x + 1);
  // The terminal shows the picture where its own cursor is. tmux (3.3) moves that cursor only as
  // it writes cells, not for the program's cursor moves, and the text it collects goes out
  // after a passthrough that follows it; an erase of one cell goes out at once, after a move to
  // that cell. So the corner is erased just before the placement. In the default colours tmux
  // sends it as an erase whatever the terminal; in another colour, to a terminal that cannot
  // erase in colour, it would write a blank and leave the cursor one cell further.
  if (wrap_for_tmux) out += fmt::format("{}[0m{}[X", esc, esc);
  // C=1 leaves the cursor where it is.
  out += graphics_command(fmt::format("a=p,i={},p={},c={},r={},C=1,q=2", id, placement_id(area), area.width,
                                      area.height),
                          "", wrap_for_tmux);
  out += fmt::format("{}8", esc);
  return out;
}

std::string kitty_hide(std::uint32_t id, CellRect area, bool wrap_for_tmux) {
  // Lower-case d=i removes placements only; the data stays for the next kitty_place.
  return graphics_command(fmt::format("a=d,d=i,i={},p={},q=2", id, placement_id(area)), "", wrap_for_tmux);
}

std::string kitty_free(std::uint32_t id, bool wrap_for_tmux) {
  return graphics_command(fmt::format("a=d,d=I,i={},q=2", id), "", wrap_for_tmux);
}

std::string kitty_delete_all(bool wrap_for_tmux) { return graphics_command("a=d,d=A,q=2", "", wrap_for_tmux); }

}  // namespace kestrel::image
