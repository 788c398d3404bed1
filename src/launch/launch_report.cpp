/*
 * Turns the pipeline's steps into page events (launch-status-update, launch-progress, game-log,
 * launch-closed) and into window visibility calls. closed runs the before_closed hook before
 * emitting. failed adds the error lines and shows the window before closing. refused sends only
 * the error lines, so a refused request never reports launch-closed.
 */
#include "launch/launch_report.h"

#include <algorithm>
#include <utility>

#include "core/config.h"
#include "core/debug_log.h"
#include "launch/launch_request.h"

namespace launch_pipeline {

LaunchReporter::LaunchReporter(EventEmitter emit, WindowVisibilityCallback visibility,
                               std::function<void()> before_closed)
    : emit_(std::move(emit)), visibility_(std::move(visibility)), before_closed_(std::move(before_closed)) {}

void LaunchReporter::status(std::string_view text) const {
  debug_log::info("[Launch Status] " + std::string(text));
  emit_("launch-status-update", std::string(text));
}

pack::StatusReporter LaunchReporter::status_callback() const {
  // The callback captures this, so it may be used only while the reporter lives; within the
  // pipeline that holds.
  return [this](std::string_view text) { status(text); };
}

download::DownloadProgressCallback LaunchReporter::progress_callback() const {
  // It captures a copy of emit_, so the callback does not depend on the reporter. The file name is
  // ignored, and total is raised to at least 1, so 0 of 0 is sent as 0 of 1.
  return [emit = emit_](unsigned done, unsigned total, const std::string&) {
    emit("launch-progress", Json{{"type", "assets"}, {"task", done}, {"total", std::max(total, 1u)}});
  };
}

void LaunchReporter::game_line(std::string_view line) const {
  emit_("game-log", Json{{"type", classify_game_line(line)}, {"text", line}});
}

void LaunchReporter::show_window(bool visible) const { visibility_(visible); }

void LaunchReporter::closed(std::optional<std::int32_t> exit_code) const {
  if (before_closed_) before_closed_();
  // The event carries the exit code, or JSON null when the game's end has no code or the launch
  // failed.
  emit_("launch-closed", exit_code ? Json(*exit_code) : Json(nullptr));
}

void LaunchReporter::error_lines(std::string_view error) const {
  const std::string text = "HATA: " + std::string(error);
  debug_log::info("[Launch Error] " + std::string(error));
  emit_("launch-status-update", text);
  emit_("game-log", Json{{"type", "error"}, {"text", "[Zarno Launcher] " + text}});
}

void LaunchReporter::failed(std::string_view error) const {
  error_lines(error);
  show_window(true);
  closed(std::nullopt);
}

void LaunchReporter::refused(std::string_view reason) const { error_lines(reason); }

}  // namespace launch_pipeline
