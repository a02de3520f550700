#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/image/decode_checks.hpp"
#include "platform/image/decoders.hpp"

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

void close_gif(GifFileType* gif) { DGifCloseFile(gif, nullptr); }
using GifHandle = std::unique_ptr<GifFileType, void (*)(GifFileType*)>;

Error gif_error(int code) {
  const char* reason = GifErrorString(code);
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

// Reads the first frame's pixels onto `canvas` in their palette's colours, leaving
// `transparent` (or -1) clear.
Status draw_frame(GifFileType* gif, int transparent, Image& canvas) {
  const GifImageDesc& frame = gif->Image;
  const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
  if (!colours) return corrupt("GIF", "no colour table");
  std::vector<GifPixelType> line(std::size_t(std::max(frame.Width, 0)));
  for (const int y : row_order(frame.Height, frame.Interlace)) {
    if (DGifGetLine(gif, line.data(), frame.Width) != GIF_OK) return gif_error(gif->Error);
    const long canvas_y = long(frame.Top) + y;
    if (canvas_y < 0 || canvas_y >= long(canvas.height)) continue;
    for (int x = 0; x < frame.Width; ++x) {
      const long canvas_x = long(frame.Left) + x;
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

}  // namespace

Result<Image> decode_gif(std::span<const std::uint8_t> bytes) {
  Reader reader{bytes};
  int code = 0;
  GifHandle gif(DGifOpen(&reader, read_bytes, &code), close_gif);
  if (!gif) return gif_error(code);
  if (auto size = check_size(std::uint32_t(std::max(gif->SWidth, 0)), std::uint32_t(std::max(gif->SHeight, 0)));
      !size) {
    return size.error();
  }
  int transparent = -1;
  for (;;) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif.get(), &record) != GIF_OK) return gif_error(gif->Error);
    if (record == TERMINATE_RECORD_TYPE) return corrupt("GIF", "no frame");
    if (record == EXTENSION_RECORD_TYPE) {
      int function = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif.get(), &function, &block) != GIF_OK) return gif_error(gif->Error);
      if (function == GRAPHICS_EXT_FUNC_CODE && block) {
        GraphicsControlBlock control;
        if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) transparent = control.TransparentColor;
      }
      while (block) {
        if (DGifGetExtensionNext(gif.get(), &block) != GIF_OK) return gif_error(gif->Error);
      }
      continue;
    }
    if (record != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif.get()) != GIF_OK) return gif_error(gif->Error);
    // A canvas of no size takes the first frame's.
    const GifImageDesc& frame = gif->Image;
    const auto width = std::uint32_t(gif->SWidth > 0 ? gif->SWidth : std::max(frame.Left + frame.Width, 0));
    const auto height = std::uint32_t(gif->SHeight > 0 ? gif->SHeight : std::max(frame.Top + frame.Height, 0));
    if (auto size = check_size(width, height); !size) return size.error();
    if (width == 0 || height == 0) return corrupt("GIF", "empty frame");
    if (auto checked = check_frame(frame, bytes.size()); !checked) return checked.error();
    Image canvas{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4, 0)};
    if (auto drawn = draw_frame(gif.get(), transparent, canvas); !drawn) return drawn.error();
    return canvas;
  }
}

}  // namespace kestrel::image::detail
