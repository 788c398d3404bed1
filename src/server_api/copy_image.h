// The client mod's screenshot copy: a screenshot file of the data root put on the desktop clipboard.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/image.h"
#include "common/result.h"
#include "server_api/route_table.h"

namespace server_api {

// Screenshots larger than this many pixels are refused (about 8K UHD fits).
inline constexpr std::uint64_t kMaxCopyPixels = 8192ull * 4096ull;

// The clipboard's device-independent bitmap of the picture: the 40-byte header, then the rows from
// the bottom one up, each pixel blue, green, red and 255 (the picture's own alpha is dropped).
std::string build_dib(const image::Rgba& picture);

// Puts the bitmap on the clipboard; the error is a Turkish text.
Status write_dib_to_clipboard(std::string_view dib);

// A PNG, JPEG or BMP file (by its extension) in a "screenshots" folder of the data root, onto the
// clipboard. One copy runs at a time.
HttpAnswer route_client_copy_image(const std::string& path);
// POST "/api/client/copy-image" {"path"}
HttpAnswer route_client_copy_image(const RouteRequest& request);

}  // namespace server_api
