// Screenshots, the skin, crash logs and log upload, disk usage and clean-up, and the self-update download.
#include <optional>
#include <string>

#include "commands/channels.h"
#include "commands/log_upload.h"
#include "commands/screenshots.h"
#include "commands/storage.h"
#include "commands/self_update.h"
#include "core/assets.h"
#include "core/config.h"
#include "launch/crash_analyzer.h"

namespace commands {

namespace {

namespace fs = std::filesystem;

// "leftovers" only for that exact text; every other kind cleans the cache.
std::string_view clean_kind(const InvokeArgs& args) {
  return args.text("kind") == "leftovers" ? "leftovers" : "cache";
}

}  // namespace

Json get_screenshots(const AppBackend&, const InvokeArgs&) {
  return handle_get_screenshots(config::game_root_dir());
}

Json delete_screenshot(const AppBackend&, const InvokeArgs& args) {
  return handle_delete_screenshot(config::game_root_dir(), args.text_first());
}

Json update_skin(const AppBackend&, const InvokeArgs& args) {
  return handle_update_skin(config::game_root_dir(), args.text_first());
}

Json get_saved_skin(const AppBackend&, const InvokeArgs&) {
  fs::path skin = config::game_root_dir() / "skin.png";
  std::error_code ec;
  if (!fs::is_regular_file(skin, ec)) return nullptr;
  return assets::local_file_url(skin);
}

Json upload_mclogs(const AppBackend&, const InvokeArgs& args) {
  return handle_upload_mclogs(args.text_first());
}

Json read_crash_log(const AppBackend&, const InvokeArgs& args) {
  const std::optional<std::int32_t> exit_code = args.exit_code();
  auto diagnosis = crash_analyzer::inspect_latest_crash(config::game_root_dir(), exit_code);
  if (!diagnosis) return Json{{"success", false}, {"error", diagnosis.error()}};
  Json whole = json_io::parse_lenient(json_io::dump(crash_analyzer::to_json(*diagnosis))).value_or(Json::object());
  return Json{{"success", true}, {"log", whole.value("logTail", "")}, {"diagnosis", whole}};
}

// No service takes crash reports: the page hears so, and what the user can do instead.
Json submit_crash_report(const AppBackend&, const InvokeArgs&) {
  return Json{{"success", false},
              {"error", "Destek ekibine rapor gönderme hizmeti yok. Günlüğü kopyalayıp paylaşabilir ya da "
                        "canlı konsoldaki Yükle düğmesiyle bir bağlantı alabilirsiniz."}};
}

Json get_storage_stats(const AppBackend&, const InvokeArgs&) {
  return compute_storage_stats_in_dir(config::game_root_dir());
}

Json clean_storage_cache(const AppBackend&, const InvokeArgs& args) {
  return clean_storage(config::game_root_dir(), clean_kind(args));
}

Json clear_cache(const AppBackend&, const InvokeArgs&) {
  return clean_storage(config::game_root_dir(), "cache");
}

Json start_update_download(const AppBackend& backend, const InvokeArgs& args) {
  return handle_start_update_download(args.text_first(), backend.emit);
}

}  // namespace commands
