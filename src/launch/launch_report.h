// What one launch tells the page: status lines, download progress, game output, the end, and failures.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/app_types.h"
#include "game/download.h"
#include "launch/pack_client.h"

namespace launch_pipeline {

class LaunchReporter {
 public:
  // before_closed runs just before "launch-closed" is emitted (the launch stops counting as running).
  LaunchReporter(EventEmitter emit, WindowVisibilityCallback visibility, std::function<void()> before_closed = {});

  // Logs "[Launch Status] " + text and emits it as "launch-status-update".
  void status(std::string_view text) const;
  // The same for the pack steps, which report their own sub-steps through it.
  pack::StatusReporter status_callback() const;
  // "launch-progress" {"type": "assets", "task", "total"}; safe from the download workers.
  download::DownloadProgressCallback progress_callback() const;
  // One "game-log" line, typed "error" or "data" by its text.
  void game_line(std::string_view line) const;
  void show_window(bool visible) const;
  // "launch-closed" with the exit code, or null.
  void closed(std::optional<std::int32_t> exit_code) const;
  // The failure sequence: log, "HATA: " status, error line, window shown, "launch-closed" null.
  void failed(std::string_view error) const;
  // A request refused while another launch runs: log, "HATA: " status and error line, nothing else.
  void refused(std::string_view reason) const;

 private:
  void error_lines(std::string_view error) const;

  EventEmitter emit_;
  WindowVisibilityCallback visibility_;
  std::function<void()> before_closed_;
};

}  // namespace launch_pipeline
