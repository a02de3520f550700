/*
 * Resolves the seven Opus functions by name from the runtime library into one `OpusCalls` table.
 * The first request loads it, and later requests get the same outcome.
 */
#include "voice/opus_calls.hpp"

#include "platform/loader/shared_library.hpp"

namespace kestrel::voice::detail {
namespace {

using loader::SharedLibrary;

// The runtime library's name, of the ABI the header describes.
constexpr const char* opus_library = "libopus.so.0";

Status find_all(const SharedLibrary& opus, OpusCalls& calls) {
  // The seven lookups fill the table's fields in place. `all_found` combines their results into a
  // single status.
  return loader::all_found({opus.find("opus_encoder_create", calls.encoder_create),
                            opus.find("opus_encoder_destroy", calls.encoder_destroy),
                            opus.find("opus_encode", calls.encode),
                            opus.find("opus_decoder_create", calls.decoder_create),
                            opus.find("opus_decoder_destroy", calls.decoder_destroy),
                            opus.find("opus_decode", calls.decode), opus.find("opus_strerror", calls.strerror)});
}

Result<OpusCalls> load() {
  // A load or lookup failure is wrapped in the codec context.
  return loader::load_calls<OpusCalls>(opus_library, find_all).context("cannot load the audio codec");
}

}  // namespace

// `load_once` runs `load` on the first request and keeps its result for every later one.
Result<const OpusCalls*> opus_calls() { return loader::load_once<OpusCalls, load>(); }

}  // namespace kestrel::voice::detail
