#include "voice/call.hpp"

namespace kestrel::voice {

// Until the audio devices and packet loops join this module, a call runs without sound.
CallMedia start_media(CallLink) { return CallMedia{Error("voice audio is not built yet"), {}}; }

}  // namespace kestrel::voice
