// The desktop clipboard.
#pragma once

#include <string_view>

#include "common/result.h"

namespace platform {

// Puts a device-independent bitmap on the clipboard as an image: a 40-byte BITMAPINFOHEADER with
// 32 bits per pixel and no compression, then the rows bottom-up, each pixel blue, green, red, unused.
// Runs on the UI thread (waiting for it from any other); fails with a Turkish text.
Status put_clipboard_bitmap(std::string_view dib);

}  // namespace platform
