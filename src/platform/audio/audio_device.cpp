/*
 * Gives each sample format the short name error texts show, and reads a data callback's format
 * from which of its two forms the variant holds.
 */
#include "platform/audio/audio_device.hpp"

namespace kestrel::audio {

std::string_view format_name(SampleFormat format) {
  switch (format) {
    case SampleFormat::I8: return "i8";
    case SampleFormat::U8: return "u8";
    case SampleFormat::I16: return "i16";
    case SampleFormat::I24: return "i24";
    case SampleFormat::I32: return "i32";
    case SampleFormat::F32: return "f32";
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  return "unknown";
}

namespace {

// Each callback variant holds its 16-bit form first, its float form second.
template <class Callback>
SampleFormat format_of_variant(const Callback& callback) {
  return callback.index() == 0 ? SampleFormat::I16 : SampleFormat::F32;
}

}  // namespace

SampleFormat format_of(const InputCallback& callback) { return format_of_variant(callback); }
SampleFormat format_of(const OutputCallback& callback) { return format_of_variant(callback); }

}  // namespace kestrel::audio
