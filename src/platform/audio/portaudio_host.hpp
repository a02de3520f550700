#pragma once

#include <memory>

#include "platform/audio/audio_device.hpp"
#include "platform/error/result.hpp"

namespace kestrel::audio {

// The machine's audio system through PortAudio, as found when the first host of the process
// opened. What PortAudio and the sound libraries below it print on standard error while they
// start, probe and open devices never reaches the terminal, and standard error is taken from
// the rest of the process only while PortAudio starts, once.
//
// Since PortAudio lists no configurations, a device's list is probed: for 1, 2 and (when more)
// its most channels, each of f32 and i16 (in that order) with the range of standard rates it
// accepts. A stream's running errors are reported when it stops on its own; buffer over- and
// underruns are normal glitches and are not reported.
Result<std::unique_ptr<Host>> open_portaudio_host();

}  // namespace kestrel::audio
