/*
 * Requests of the web view's scheme reach handle_protocol_request, which cuts the scheme prefix,
 * splits path from query and sends "/local-file" to serve_local_file and every other path to
 * load_ui_asset. load_ui_asset, load_config_json and load_jar_asset look first in a folder beside
 * the executable, when one is given, and fall back to the tables compiled in through embedded.
 * Answers are built by ok_response, with cache headers chosen by content type, or by empty_404. No
 * state is kept between calls: each one reads the disk or the embedded tables again.
 */
#include "core/assets.h"

#include <array>
#include <system_error>

#include "common/files.h"
#include "common/text.h"
#include "core/embedded_files.h"
#include "platform/app_location.h"

namespace assets {
namespace {

constexpr std::string_view kCacheable = "public, max-age=86400";
constexpr std::string_view kNoStore = "no-store";
constexpr std::string_view kLocalFilePath = "/local-file";

// Tested in this order: the first that the address starts with is cut off.
constexpr std::array<std::string_view, 5> kSchemePrefixes = {
    "http://zarevuvo.localhost", "https://zarevuvo.localhost", "zarevuvo://localhost", "zarevuvo:/", "zarevuvo:"};

// mime_for_ext compares these against the lower-cased name with ends_with, and the first suffix
// that matches wins.
constexpr std::array<std::pair<std::string_view, std::string_view>, 15> kContentTypes = {{
    {".html", "text/html; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".js", "application/javascript; charset=utf-8"},
    {".json", "application/json; charset=utf-8"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".webp", "image/webp"},
    {".gif", "image/gif"},
    {".ico", "image/x-icon"},
    {".svg", "image/svg+xml"},
    {".woff2", "font/woff2"},
    {".woff", "font/woff"},
    {".ttf", "font/ttf"},
    {".otf", "font/otf"},
}};

// Lower case, and checked twice: against the requested name and against the real file's name after
// links.
constexpr std::array<std::string_view, 5> kLocalImageSuffixes = {".png", ".jpg", ".jpeg", ".webp", ".gif"};

// The status stays at the default 200.
HttpResponse ok_response(std::string body, std::string_view content_type, std::string_view cache_control) {
  HttpResponse response;
  response.body = std::move(body);
  response.headers = {{"Content-Type", std::string(content_type)},
                      // Only our own page may read these (pictures of the data root, config.json),
                      // never a foreign frame inside it.
                      {"Access-Control-Allow-Origin", std::string(platform::page_origin())},
                      {"Cache-Control", std::string(cache_control)}};
  return response;
}

// Images and fonts are cached for 86400 seconds; every other type, e.g. "text/html;
// charset=utf-8", gets no-store.
std::string_view cache_control_for(std::string_view content_type) {
  return content_type.starts_with("image/") || content_type.starts_with("font/") ? kCacheable : kNoStore;
}

// Only the first matching prefix is cut, so each longer scheme form comes before a shorter one
// that begins it; otherwise a ":/" form would match first and leave "/localhost/..." as the path.
// A bare prefix gives "/index.html", and an address with no known prefix is used whole.
std::string_view request_path_and_query(std::string_view uri) {
  for (std::string_view prefix : kSchemePrefixes) {
    if (uri.starts_with(prefix)) {
      std::string_view rest = uri.substr(prefix.size());
      return rest.empty() ? "/index.html" : rest;
    }
  }
  return uri;
}

bool has_local_image_suffix(std::string_view lower_name) {
  for (std::string_view suffix : kLocalImageSuffixes) {
    if (lower_name.ends_with(suffix)) return true;
  }
  return false;
}

// The first "path" value of the query that decodes to UTF-8 text (not form-decoded).
std::optional<std::string> local_file_query_path(std::string_view query) {
  for (const std::string& piece : text::split(query, '&')) {
    const std::size_t eq = piece.find('=');
    if (eq == std::string::npos || std::string_view(piece).substr(0, eq) != "path") continue;
    std::string decoded = text::percent_decode_bytes(std::string_view(piece).substr(eq + 1));
    if (text::is_valid_utf8(decoded)) return decoded;
  }
  return std::nullopt;
}

// Pictures of the data root only: screenshots, skins. A path that cannot be resolved, one with a
// NUL, or one whose real file (after links) is not a picture inside the data root is refused.
HttpResponse serve_local_file(std::string_view query, const fs::path& data_root) {
  const std::optional<std::string> requested = local_file_query_path(query);
  if (!requested || requested->find('\0') != std::string::npos) return empty_404();
  const std::string lower = text::to_lower_ascii(*requested);
  // The suffix is checked on the requested name before any disk access.
  if (!has_local_image_suffix(lower)) return empty_404();
  std::error_code ec;
  const fs::path path(*requested);
  if (!fs::is_regular_file(path, ec)) return empty_404();
  // canonical resolves links and "..", so is_within compares real locations; the root is resolved
  // too, so a data root reached through a link still matches.
  const fs::path real_file = fs::canonical(path, ec);
  if (ec) return empty_404();
  const fs::path real_root = fs::canonical(data_root, ec);
  if (ec || !files::is_within(real_root, real_file)) return empty_404();
  // Checked again because a link named like a picture may resolve to some other file.
  if (!has_local_image_suffix(text::to_lower_ascii(real_file.filename().string()))) return empty_404();
  Result<std::string> bytes = files::read_all(real_file);
  if (!bytes) return empty_404();
  // The type comes from the requested name's suffix, and the answer is never cached, unlike the UI
  // assets.
  return ok_response(std::move(bytes).value(), mime_for_ext(lower), kNoStore);
}

// A non-empty override file under folder, when it can be read.
std::optional<std::string> read_override(const fs::path& folder, std::string_view name, bool allow_empty) {
  Result<fs::path> candidate = files::safe_join(folder, name);
  std::error_code ec;
  if (!candidate || !fs::is_regular_file(*candidate, ec)) return std::nullopt;
  Result<std::string> bytes = files::read_all(*candidate);
  if (!bytes || (!allow_empty && bytes->empty())) return std::nullopt;
  return std::move(bytes).value();
}

// Linear search by exact name; nullptr when the name is absent.
const embedded::File* find_embedded(std::span<const embedded::File> table, std::string_view name) {
  for (const embedded::File& file : table) {
    if (file.name == name) return &file;
  }
  return nullptr;
}

// An empty view when the jar is not in the table.
std::string_view embedded_jar(std::string_view name) {
  const embedded::File* file = find_embedded(embedded::jar_files(), name);
  return file != nullptr ? file->bytes : std::string_view();
}

}  // namespace

const std::string* HttpResponse::find_header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (key == name) return &value;
  }
  return nullptr;
}

HttpResponse handle_protocol_request(std::string_view uri, const fs::path& data_root) {
  return handle_protocol_request(uri, data_root, platform::executable_dir());
}

// The path and the query are split at the first "?", and only the path is percent-decoded; a
// front-end file ignores the query.
HttpResponse handle_protocol_request(std::string_view uri, const fs::path& data_root, const OverrideDir& exe_dir) {
  const std::string_view rest = request_path_and_query(uri);
  const std::size_t question = rest.find('?');
  const std::string_view path = rest.substr(0, question);
  const std::string_view query = question == std::string_view::npos ? std::string_view() : rest.substr(question + 1);
  // The form without the slash is what a prefix ending in "/" or ":" leaves behind, e.g.
  // "local-file?path=...".
  if (path == kLocalFilePath || path == kLocalFilePath.substr(1)) return serve_local_file(query, data_root);

  std::optional<UiAsset> asset = load_ui_asset(text::percent_decode_utf8_or_raw(path), exe_dir);
  if (!asset) return empty_404();
  const std::string_view cache_control = cache_control_for(asset->content_type);
  return ok_response(std::move(asset->bytes), asset->content_type, cache_control);
}

std::optional<UiAsset> load_ui_asset(std::string_view path) { return load_ui_asset(path, platform::executable_dir()); }

std::optional<UiAsset> load_ui_asset(std::string_view path, const OverrideDir& exe_dir) {
  // Leading slashes are stripped. When the name is only slashes, find_first_not_of gives npos, min
  // turns it into size(), and the empty rest becomes "index.html".
  std::string_view name = path.substr(std::min(path.find_first_not_of('/'), path.size()));
  if (name.empty()) name = "index.html";
  // Any "..", even inside "a..b.css", is refused.
  if (name.find("..") != std::string_view::npos || name.find('\0') != std::string_view::npos) return std::nullopt;
  if (exe_dir) {
    // Served as it is, even when empty: an empty style sheet is a valid one.
    if (std::optional<std::string> bytes = read_override(*exe_dir / "ui", name, true)) {
      // An override's type comes from its suffix; embedded entries carry their own.
      return UiAsset{std::move(*bytes), std::string(mime_for_ext(name))};
    }
  }
  if (const embedded::File* file = find_embedded(embedded::ui_files(), name)) {
    return UiAsset{std::string(file->bytes), std::string(file->content_type)};
  }
  return std::nullopt;
}

// The whole name is lower-cased first, so "LOGO.PNG" gives "image/png".
std::string_view mime_for_ext(std::string_view name) {
  const std::string lower = text::to_lower_ascii(name);
  for (const auto& [suffix, content_type] : kContentTypes) {
    if (lower.ends_with(suffix)) return content_type;
  }
  return "application/octet-stream";
}

HttpResponse empty_404() {
  HttpResponse response;
  response.status = 404;
  response.headers = {{"Content-Type", "text/plain; charset=utf-8"}};
  response.body = "Not found";
  return response;
}

// The path is made valid UTF-8 and percent-encoded, so local_file_query_path can decode it back.
std::string local_file_url(const fs::path& path) {
  return std::string(platform::page_origin()) + std::string(kLocalFilePath) +
         "?path=" + text::percent_encode(text::to_valid_utf8(path.string()));
}

Json load_config_json() { return load_config_json(platform::executable_dir()); }

// Goes through load_ui_asset, so "ui/config.json" beside the executable wins even when empty; an
// empty or unparsable file then gives {}.
Json load_config_json(const OverrideDir& exe_dir) {
  const std::optional<UiAsset> asset = load_ui_asset("config.json", exe_dir);
  if (!asset) return Json::object();
  return json_io::parse_lenient(asset->bytes).value_or(Json::object());
}

// Only the embedded icon is used; no file on disk overrides it.
std::optional<image::Rgba> load_window_icon() {
  const embedded::File* icon = find_embedded(embedded::ui_files(), "icon.ico");
  if (icon == nullptr) return std::nullopt;
  Result<image::Rgba> decoded = image::decode_ico(icon->bytes);
  if (!decoded) return std::nullopt;
  return std::move(decoded).value();
}

std::string load_jar_asset(std::string_view name, std::string_view embedded_bytes) {
  return load_jar_asset(name, embedded_bytes, platform::executable_dir());
}

// "assets" is tried before the executable's folder itself. Empty files there are passed over, so
// an empty override falls through to the next folder and then to the embedded bytes.
std::string load_jar_asset(std::string_view name, std::string_view embedded_bytes, const OverrideDir& exe_dir) {
  if (exe_dir) {
    for (const fs::path& folder : {*exe_dir / "assets", *exe_dir}) {
      if (std::optional<std::string> bytes = read_override(folder, name, false)) return std::move(*bytes);
    }
  }
  return std::string(embedded_bytes);
}

std::string zarno_client_jar_bytes() {
  constexpr std::string_view kName = "zarno-client-1.0.0.jar";
  return load_jar_asset(kName, embedded_jar(kName));
}

std::string zarno_core_26_2_jar_bytes() {
  constexpr std::string_view kName = "zarno-core-26.2-1.0.0.jar";
  return load_jar_asset(kName, embedded_jar(kName));
}

}  // namespace assets
