/*
 * Finds the decoders' functions by name in their shared libraries at run time, filling one table
 * of function pointers per library. Each private loader gives loader::load_calls a soname and a
 * lambda that looks up every symbol into a field of the table and combines the lookups' results
 * with all_found. On failure, .context puts the shared message ahead of the loader's own. The
 * public functions pass those loaders to loader::load_once as template arguments, so callers
 * receive a const pointer to a filled table, or an error.
 */
#include "platform/image/library_calls.hpp"

#include "platform/loader/shared_library.hpp"

namespace kestrel::image::detail {
namespace {

using loader::all_found;
using loader::SharedLibrary;

// The runtime libraries' sonames, of the ABI the headers describe.
constexpr const char* png_library = "libpng16.so.16";
constexpr const char* jpeg_library = "libjpeg.so.62";
constexpr const char* gif_library = "libgif.so.7";
constexpr const char* webp_library = "libwebp.so.7";
constexpr const char* webp_demux_library = "libwebpdemux.so.2";  // brings libwebp with it
constexpr const char* stb_library = "libstb.so.0";

// Put by .context ahead of each loader's own error text, so every failed load reads the same at
// its start.
constexpr const char* cannot_load = "cannot load the image library";

// Three entry points of libpng's simplified API. The free function also serves decode_png as the
// deleter of its png_image guard.
Result<PngCalls> load_png() {
  return loader::load_calls<PngCalls>(png_library, [](const SharedLibrary& png, PngCalls& calls) {
           // Every find in the braced list runs before all_found sees the results, so each field
           // is looked up even when an earlier symbol is missing.
           return all_found({png.find("png_image_begin_read_from_memory", calls.begin_read_from_memory),
                             png.find("png_image_finish_read", calls.finish_read),
                             png.find("png_image_free", calls.free)});
         })
      .context(cannot_load);
}

// Nine entry points, from setting up the error manager through destroying the decompressor: one
// full decompression from a memory source.
Result<JpegCalls> load_jpeg() {
  return loader::load_calls<JpegCalls>(jpeg_library, [](const SharedLibrary& jpeg, JpegCalls& calls) {
           return all_found({jpeg.find("jpeg_std_error", calls.std_error),
                             jpeg.find("jpeg_CreateDecompress", calls.create_decompress),
                             jpeg.find("jpeg_mem_src", calls.mem_src), jpeg.find("jpeg_read_header", calls.read_header),
                             jpeg.find("jpeg_calc_output_dimensions", calls.calc_output_dimensions),
                             jpeg.find("jpeg_start_decompress", calls.start_decompress),
                             jpeg.find("jpeg_read_scanlines", calls.read_scanlines),
                             jpeg.find("jpeg_finish_decompress", calls.finish_decompress),
                             jpeg.find("jpeg_destroy_decompress", calls.destroy_decompress)});
         })
      .context(cannot_load);
}

// giflib's record-by-record reader. DGifOpen reads through a callback, the record, extension and
// line calls walk the file, and DGifExtensionToGCB turns a graphics control extension into its
// control block.
Result<GifCalls> load_gif() {
  return loader::load_calls<GifCalls>(gif_library, [](const SharedLibrary& gif, GifCalls& calls) {
           return all_found({gif.find("DGifOpen", calls.open), gif.find("DGifCloseFile", calls.close),
                             gif.find("GifErrorString", calls.error_string),
                             gif.find("DGifGetRecordType", calls.get_record_type),
                             gif.find("DGifGetExtension", calls.get_extension),
                             gif.find("DGifGetExtensionNext", calls.get_extension_next),
                             gif.find("DGifExtensionToGCB", calls.extension_to_gcb),
                             gif.find("DGifGetImageDesc", calls.get_image_desc),
                             gif.find("DGifGetLine", calls.get_line)});
         })
      .context(cannot_load);
}

// Still WebP only. The animation table below comes from a different library and is loaded through
// a separate load_once.
Result<WebpCalls> load_webp() {
  return loader::load_calls<WebpCalls>(webp_library, [](const SharedLibrary& webp, WebpCalls& calls) {
           return all_found({webp.find("WebPGetFeaturesInternal", calls.get_features),
                             webp.find("WebPDecodeRGBA", calls.decode_rgba), webp.find("WebPFree", calls.free)});
         })
      .context(cannot_load);
}

// Looked up in the demux library alone, because the animation decoder's functions are found there
// and not in libwebp.
Result<WebpAnimationCalls> load_webp_animation() {
  return loader::load_calls<WebpAnimationCalls>(
             webp_demux_library,
             [](const SharedLibrary& demux, WebpAnimationCalls& calls) {
               return all_found({demux.find("WebPAnimDecoderOptionsInitInternal", calls.options_init),
                                 demux.find("WebPAnimDecoderNewInternal", calls.create),
                                 demux.find("WebPAnimDecoderGetInfo", calls.get_info),
                                 demux.find("WebPAnimDecoderGetNext", calls.get_next),
                                 demux.find("WebPAnimDecoderDelete", calls.destroy)});
             })
      .context(cannot_load);
}

// One table serves both decoding and resizing. resize() in resize.cpp reaches
// stbir_resize_uint8_generic through it as (*stb)->resize_uint8_generic.
Result<StbCalls> load_stb() {
  return loader::load_calls<StbCalls>(stb_library, [](const SharedLibrary& stb, StbCalls& calls) {
           return all_found({stb.find("stbi_info_from_memory", calls.info_from_memory),
                             stb.find("stbi_load_from_memory", calls.load_from_memory),
                             stb.find("stbi_image_free", calls.image_free),
                             stb.find("stbi_failure_reason", calls.failure_reason),
                             stb.find("stbir_resize_uint8_generic", calls.resize_uint8_generic)});
         })
      .context(cannot_load);
}

}  // namespace

// Each entry point is one load_once instantiation, chosen by the table type and its loader.
// Callers get a pointer to that table, never a table of their own.
Result<const PngCalls*> png_calls() { return loader::load_once<PngCalls, load_png>(); }
Result<const JpegCalls*> jpeg_calls() { return loader::load_once<JpegCalls, load_jpeg>(); }
Result<const GifCalls*> gif_calls() { return loader::load_once<GifCalls, load_gif>(); }
Result<const WebpCalls*> webp_calls() { return loader::load_once<WebpCalls, load_webp>(); }
Result<const WebpAnimationCalls*> webp_animation_calls() {
  return loader::load_once<WebpAnimationCalls, load_webp_animation>();
}
Result<const StbCalls*> stb_calls() { return loader::load_once<StbCalls, load_stb>(); }

}  // namespace kestrel::image::detail
