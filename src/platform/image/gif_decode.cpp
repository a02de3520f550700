#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/image/decode_checks.hpp"
#include "platform/image/decoders.hpp"
#include "platform/image/library_calls.hpp"
#include "platform/image/resize.hpp"

namespace kestrel::image::detail {
namespace {

struct Reader {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;
};

int read_bytes(GifFileType* gif, GifByteType* into, int wanted) {
  auto* reader = static_cast<Reader*>(gif->UserData);
  const std::size_t count = std::min(std::size_t(std::max(wanted, 0)), reader->bytes.size() - reader->at);
  std::memcpy(into, reader->bytes.data() + reader->at, count);
  reader->at += count;
  return int(count);
}

struct CloseGif {
  decltype(&DGifCloseFile) close;
  void operator()(GifFileType* gif) const { close(gif, nullptr); }
};
using GifHandle = std::unique_ptr<GifFileType, CloseGif>;

Error gif_error(const GifCalls& lib, int code) {
  const char* reason = lib.error_string(code);
  return corrupt("GIF", reason ? reason : "unknown failure");
}

// The rows of an interlaced frame arrive in four passes.
std::vector<int> row_order(int height, bool interlaced) {
  std::vector<int> rows;
  rows.reserve(std::size_t(height));
  if (!interlaced) {
    for (int y = 0; y < height; ++y) rows.push_back(y);
    return rows;
  }
  constexpr int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    for (int y = start[pass]; y < height; y += step[pass]) rows.push_back(y);
  }
  return rows;
}

// A frame within the size limits, whose pixels the file can hold: a 12-bit code stands for
// at most 4096 pixels, so a file shorter than a frame's pixels over 2730 cannot.
Status check_frame(const GifImageDesc& frame, std::size_t file_size) {
  const auto width = std::uint32_t(std::max(frame.Width, 0)), height = std::uint32_t(std::max(frame.Height, 0));
  if (auto size = check_size(width, height); !size) return size;
  if (std::uint64_t(width) * height / 2730 > file_size) return corrupt("GIF", "not enough image data");
  return {};
}

// Reads the first frame's pixels in their palette's colours onto `canvas`, whose top-left
// pixel is the full canvas's (`left`, `top`), leaving `transparent` (or -1) clear. Every line
// is read, also those the canvas does not show, so damaged data fails wherever it lies.
Status draw_frame(const GifCalls& lib, GifFileType* gif, int transparent, Image& canvas, long left = 0,
                  long top = 0) {
  const GifImageDesc& frame = gif->Image;
  const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
  if (!colours) return corrupt("GIF", "no colour table");
  std::vector<GifPixelType> line(std::size_t(std::max(frame.Width, 0)));
  for (const int y : row_order(frame.Height, frame.Interlace)) {
    if (lib.get_line(gif, line.data(), frame.Width) != GIF_OK) return gif_error(lib, gif->Error);
    const long canvas_y = long(frame.Top) + y - top;
    if (canvas_y < 0 || canvas_y >= long(canvas.height)) continue;
    for (int x = 0; x < frame.Width; ++x) {
      const long canvas_x = long(frame.Left) + x - left;
      const int index = line[std::size_t(x)];
      if (canvas_x < 0 || canvas_x >= long(canvas.width) || index == transparent || index >= colours->ColorCount) {
        continue;
      }
      const GifColorType& c = colours->Colors[index];
      std::uint8_t* p = canvas.rgba.data() + (std::size_t(canvas_y) * canvas.width + std::size_t(canvas_x)) * 4;
      p[0] = c.Red, p[1] = c.Green, p[2] = c.Blue, p[3] = 255;
    }
  }
  return {};
}

Image clear_image(std::uint32_t width, std::uint32_t height) {
  return Image{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4, 0)};
}

// Along one axis of a canvas `canvas` pixels long shrunk to `target`: the target pixels
// [to_first, to_end) that a frame's pixels [from, from + length) reach, and the canvas pixels
// [first, end) those average, which hold the frame and the clear margin around it.
struct Span {
  std::uint32_t first = 0, end = 0, to_first = 0, to_end = 0;
  bool empty() const { return to_first >= to_end; }
};

Span covered(long from, long length, std::uint32_t canvas, std::uint32_t target) {
  const auto begin = std::uint64_t(std::clamp(from, 0L, long(canvas)));
  const auto finish = std::uint64_t(std::clamp(from + length, 0L, long(canvas)));
  if (begin >= finish) return {};
  Span span;
  span.to_first = std::uint32_t(begin * target / canvas);
  span.to_end = std::uint32_t((finish * target + canvas - 1) / canvas);
  span.first = std::uint32_t(std::uint64_t(span.to_first) * canvas / target);
  span.end = std::uint32_t(std::min<std::uint64_t>(canvas, (std::uint64_t(span.to_end) * canvas + target - 1) / target));
  return span;
}

// The canvas shrunk to `target` without drawing all of it: only the part around the frame is
// drawn and shrunk; the rest of a shrunk canvas is clear anyway.
Result<Image> draw_shrunk(const GifCalls& lib, GifFileType* gif, int transparent, Size canvas, Size target) {
  const GifImageDesc& frame = gif->Image;
  const Span x = covered(frame.Left, frame.Width, canvas.width, target.width);
  const Span y = covered(frame.Top, frame.Height, canvas.height, target.height);
  Image out = clear_image(target.width, target.height);
  if (x.empty() || y.empty()) {
    Image nowhere;
    if (auto drawn = draw_frame(lib, gif, transparent, nowhere); !drawn) return drawn.error();
    return out;
  }
  Image part = clear_image(x.end - x.first, y.end - y.first);
  if (auto drawn = draw_frame(lib, gif, transparent, part, x.first, y.first); !drawn) return drawn.error();
  auto shrunk = resize(part, x.to_end - x.to_first, y.to_end - y.to_first, Filter::Area);
  if (!shrunk) return std::move(shrunk).error();
  paste(*shrunk, out, x.to_first, y.to_first);
  return out;
}

}  // namespace

Result<Image> decode_gif(std::span<const std::uint8_t> bytes, Size bound) {
  auto calls = gif_calls();
  if (!calls) return calls.error();
  const GifCalls& lib = **calls;
  Reader reader{bytes};
  int code = 0;
  GifHandle gif(lib.open(&reader, read_bytes, &code), CloseGif{lib.close});
  if (!gif) return gif_error(lib, code);
  if (auto size = check_size(std::uint32_t(std::max(gif->SWidth, 0)), std::uint32_t(std::max(gif->SHeight, 0)));
      !size) {
    return size.error();
  }
  int transparent = -1;
  for (;;) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    if (lib.get_record_type(gif.get(), &record) != GIF_OK) return gif_error(lib, gif->Error);
    if (record == TERMINATE_RECORD_TYPE) return corrupt("GIF", "no frame");
    if (record == EXTENSION_RECORD_TYPE) {
      int function = 0;
      GifByteType* block = nullptr;
      if (lib.get_extension(gif.get(), &function, &block) != GIF_OK) return gif_error(lib, gif->Error);
      if (function == GRAPHICS_EXT_FUNC_CODE && block) {
        GraphicsControlBlock control;
        if (lib.extension_to_gcb(block[0], block + 1, &control) == GIF_OK) transparent = control.TransparentColor;
      }
      while (block) {
        if (lib.get_extension_next(gif.get(), &block) != GIF_OK) return gif_error(lib, gif->Error);
      }
      continue;
    }
    if (record != IMAGE_DESC_RECORD_TYPE) continue;
    if (lib.get_image_desc(gif.get()) != GIF_OK) return gif_error(lib, gif->Error);
    // A canvas of no size takes the first frame's.
    const GifImageDesc& frame = gif->Image;
    const auto width = std::uint32_t(gif->SWidth > 0 ? gif->SWidth : std::max(frame.Left + frame.Width, 0));
    const auto height = std::uint32_t(gif->SHeight > 0 ? gif->SHeight : std::max(frame.Top + frame.Height, 0));
    if (auto size = check_size(width, height); !size) return size.error();
    if (width == 0 || height == 0) return corrupt("GIF", "empty frame");
    if (auto checked = check_frame(frame, bytes.size()); !checked) return checked.error();
    if (const Size target = fitted(width, height, bound); target != Size{width, height}) {
      return draw_shrunk(lib, gif.get(), transparent, {width, height}, target);
    }
    Image canvas = clear_image(width, height);
    if (auto drawn = draw_frame(lib, gif.get(), transparent, canvas); !drawn) return drawn.error();
    return canvas;
  }
}

}  // namespace kestrel::image::detail
