#include "core/config_links.h"

#include <system_error>

#include "common/failure_text.h"
#include "common/files.h"
#include "common/text.h"
#include "core/config.h"
#include "platform/command_line.h"
#include "platform/shell_open.h"
#include "platform/url_scheme.h"

namespace config {

namespace {

constexpr std::string_view kSchemePrefix = "zarno://";

// Removes every leading and trailing quote, not just one matching pair, so unbalanced or doubled
// quotes are stripped too.
std::string_view strip_quotes(std::string_view s) {
  while (!s.empty() && s.front() == '"') s.remove_prefix(1);
  while (!s.empty() && s.back() == '"') s.remove_suffix(1);
  return s;
}

std::string_view trim_slashes(std::string_view s) {
  while (!s.empty() && s.front() == '/') s.remove_prefix(1);
  while (!s.empty() && s.back() == '/') s.remove_suffix(1);
  return s;
}

Json query_params(std::string_view query) {
  Json params = Json::object();
  // Each &-separated piece splits at its first '=', and both key and value are percent-decoded;
  // "a=1&b&a=2" gives {"a":"2","b":""}, and empty pieces are skipped.
  for (const std::string& piece : text::split(query, '&')) {
    if (piece.empty()) continue;
    std::size_t equals = piece.find('=');
    std::string key = text::percent_decode_utf8_or_raw(piece.substr(0, equals));
    std::string value = equals == std::string::npos ? "" : text::percent_decode_utf8_or_raw(piece.substr(equals + 1));
    params[key] = value;  // a repeated key keeps its last value
  }
  return params;
}

bool has_control_characters(std::string_view s) {
  for (unsigned char c : s) {
    if (c < 0x20 || c == 0x7f) return true;
  }
  return false;
}

// A file:/// address is opened only when it names something that exists inside the data root.
Result<std::string> local_target(std::string_view url) {
  auto refused = [] { return fail("URL açılamadı: yalnızca veri klasöründeki dosya ve klasörler açılabilir"); };
  std::string path = text::percent_decode_utf8_or_raw(url.substr(std::string_view("file://").size()));
  if (path.find('\0') != std::string::npos) return refused();
  std::error_code ec;
  // canonical fails for a path that does not exist, and it resolves .. and symbolic links first,
  // so the containment test sees where the path really leads. The resolved path, not the text
  // given, is what gets opened.
  fs::path resolved = fs::canonical(fs::path(path), ec);
  if (ec || !files::is_within(game_root_dir(), resolved)) return refused();
  return resolved.string();
}

}  // namespace

void register_current_exe_uri_protocol() {
  auto exe = platform::running_executable();
  if (!exe || exe->empty()) return;
  (void)platform::register_url_scheme({.scheme = "zarno",
                                       .handler_id = "zarno-url-handler",
                                       .display_name = "Zarno Launcher",
                                       .executable = *exe});
}

std::optional<std::string> extract_zarno_deeplink_arg(const std::vector<std::string>& arguments) {
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    std::string_view candidate = strip_quotes(text::trim(arguments[i]));
    if (text::starts_with_ci(candidate, kSchemePrefix)) return std::string(candidate);
  }
  return std::nullopt;
}

std::optional<std::string> extract_zarno_deeplink_arg() {
  return extract_zarno_deeplink_arg(platform::process_arguments());
}

Json parse_zarno_deeplink(std::string_view link) {
  std::string_view uri = strip_quotes(text::trim(link));
  std::string_view rest = uri;
  // Everything through the first "://" is dropped, whatever the scheme; text without one is taken
  // whole as the path.
  if (std::size_t scheme_end = rest.find("://"); scheme_end != std::string_view::npos) rest.remove_prefix(scheme_end + 3);

  std::size_t question = rest.find('?');
  std::string_view query = question == std::string_view::npos ? std::string_view() : rest.substr(question + 1);
  std::string_view path = trim_slashes(rest.substr(0, question));

  std::size_t slash = path.find('/');
  std::string action = text::to_lower_ascii(text::trim(path.substr(0, slash)));
  if (action.empty()) action = "open";
  std::string target = slash == std::string_view::npos ? "" : text::percent_decode_utf8_or_raw(trim_slashes(path.substr(slash + 1)));

  return Json{{"uri", uri}, {"action", action}, {"target", target}, {"params", query_params(query)}};
}

Status open_external_url(std::string_view url) {
  std::string_view trimmed = text::trim(url);
  bool web = trimmed.starts_with("https://") || trimmed.starts_with("http://");
  if (!web && !trimmed.starts_with("file:///")) return fail("Desteklenmeyen URL şeması");
  // Control characters have no place in an address and could cut or split it on the way.
  if (has_control_characters(trimmed)) return fail("Desteklenmeyen URL şeması");

  std::string target(trimmed);
  if (!web) {
    auto local = local_target(trimmed);
    if (!local) return local.take_error();
    target = std::move(*local);
  }
  Status opened = platform::open_with_default_app(target);
  if (!opened) return fail("URL açılamadı: " + opened.error());
  return ok_status();
}

Status open_folder_in_explorer(const fs::path& folder) {
  std::error_code ec;
  // An existing folder is not an error; creating it first gives the opener something to show.
  fs::create_directories(folder, ec);
  if (ec) return fail("Klasör oluşturulamadı: " + failure_text::system_text(ec));
  // An absolute path can never be taken for an option of the opener.
  fs::path absolute = fs::absolute(folder, ec);
  if (ec) return fail("Klasör açılamadı: " + failure_text::system_text(ec));
  Status opened = platform::open_with_default_app(absolute.string());
  if (!opened) return fail("Klasör açılamadı: " + opened.error());
  return ok_status();
}

}  // namespace config
