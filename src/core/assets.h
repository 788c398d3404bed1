// The page's files through the app's own scheme, pictures of the data root for the page,
// the front end's configuration, the window icon and the network's mod jars.
//
// Every function that looks at the disk has a form taking the folder to look in for overrides
// (the executable's folder, or none); the short form uses the running executable's folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/image.h"
#include "common/json.h"

namespace assets {

namespace fs = std::filesystem;

struct HttpResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // The first header of that exact name, or nullptr.
  const std::string* find_header(std::string_view name) const;
};

struct UiAsset {
  std::string bytes;
  std::string content_type;
};

using OverrideDir = std::optional<fs::path>;

// Answers a request of the web view's scheme: a front-end file, or "/local-file?path=..." for a
// picture inside the data root. Every failure is empty_404().
HttpResponse handle_protocol_request(std::string_view uri, const fs::path& data_root);
HttpResponse handle_protocol_request(std::string_view uri, const fs::path& data_root, const OverrideDir& exe_dir);

// A front-end file by name: "ui/<name>" beside the executable first, then the embedded copy.
// Names containing ".." are refused.
std::optional<UiAsset> load_ui_asset(std::string_view path);
std::optional<UiAsset> load_ui_asset(std::string_view path, const OverrideDir& exe_dir);

// Content type by file-name suffix (ASCII case-insensitive); "application/octet-stream" otherwise.
std::string_view mime_for_ext(std::string_view name);

// 404 "Not found", plain text, no other header.
HttpResponse empty_404();

// Address under which the page may load a picture file of the data root.
std::string local_file_url(const fs::path& path);

// config.json of the front end (a file beside the executable wins); {} when missing or invalid.
Json load_config_json();
Json load_config_json(const OverrideDir& exe_dir);

// The embedded icon.ico decoded at its largest size; nullopt when it cannot be decoded.
std::optional<image::Rgba> load_window_icon();

// A mod jar: "assets/<name>" or "<name>" beside the executable when present and not empty,
// else the embedded bytes.
std::string load_jar_asset(std::string_view name, std::string_view embedded_bytes);
std::string load_jar_asset(std::string_view name, std::string_view embedded_bytes, const OverrideDir& exe_dir);

std::string zarno_client_jar_bytes();
std::string zarno_core_26_2_jar_bytes();

}  // namespace assets
