#include "platform/audio/portaudio_calls.hpp"

#include <dlfcn.h>

#include <string>

namespace kestrel::audio {
namespace {

// The runtime libraries' names, of the ABI the headers describe.
constexpr const char* portaudio_library = "libportaudio.so.2";
constexpr const char* alsa_library = "libasound.so.2";

std::string loader_error() {
  const char* why = ::dlerror();
  return why ? why : "unknown error";
}

template <class F>
Status find(void* library, const char* name, F& out) {
  ::dlerror();
  void* found = ::dlsym(library, name);
  if (found == nullptr) return Error(loader_error()).context(std::string("cannot find ") + name);
  out = reinterpret_cast<F>(found);
  return {};
}

Result<PortAudioCalls> load() {
  // Never closed: PortAudio's host layers keep threads and handlers of their own.
  void* library = ::dlopen(portaudio_library, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return Error(loader_error()).context("cannot load the audio library");
  PortAudioCalls calls{};
  for (auto status : {find(library, "Pa_Initialize", calls.initialize), find(library, "Pa_Terminate", calls.terminate),
                      find(library, "Pa_GetErrorText", calls.error_text),
                      find(library, "Pa_GetLastHostErrorInfo", calls.last_host_error),
                      find(library, "Pa_GetDefaultInputDevice", calls.default_input_device),
                      find(library, "Pa_GetDefaultOutputDevice", calls.default_output_device),
                      find(library, "Pa_GetDeviceInfo", calls.device_info),
                      find(library, "Pa_IsFormatSupported", calls.is_format_supported),
                      find(library, "Pa_OpenStream", calls.open_stream),
                      find(library, "Pa_SetStreamFinishedCallback", calls.set_stream_finished_callback),
                      find(library, "Pa_StartStream", calls.start_stream), find(library, "Pa_StopStream", calls.stop_stream),
                      find(library, "Pa_CloseStream", calls.close_stream)}) {
    if (!status) return std::move(status).error().context("cannot load the audio library");
  }
  // Already loaded by PortAudio when it was built with ALSA: this only finds it.
  if (void* alsa = ::dlopen(alsa_library, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD)) {
    calls.set_alsa_error_handler =
        reinterpret_cast<decltype(calls.set_alsa_error_handler)>(::dlsym(alsa, "snd_lib_error_set_handler"));
  }
  return calls;
}

}  // namespace

Result<const PortAudioCalls*> portaudio_calls() {
  static const Result<PortAudioCalls> calls = load();
  if (!calls) return calls.error();
  return &*calls;
}

}  // namespace kestrel::audio
