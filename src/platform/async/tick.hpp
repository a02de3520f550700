#pragma once

namespace kestrel::async {

// One beat of a ticker, as a queue element.
struct Tick {};

}  // namespace kestrel::async
