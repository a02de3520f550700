#pragma once

#include "image/sample_images.hpp"

namespace kestrel::image::samples {

// Written by libjpeg itself: progressive, in its usual ten scans, colour subsampled 2 × 2.
Bytes progressive_jpeg_file(const Image& picture);

}  // namespace kestrel::image::samples
