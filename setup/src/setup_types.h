// The setup program's command line, the install request and result, and the messages a flow
// sends to whoever shows it (the setup window; silent mode listens to none).
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "common/result.h"

namespace installer {

namespace fs = std::filesystem;

struct SetupOptions {
  std::optional<fs::path> dir;  // always absolute
  bool silent = false;
  bool uninstall = false;
  bool no_launch = false;
};

struct InstallOptions {
  fs::path install_dir;
  bool desktop_shortcut = true;
  bool start_menu_shortcut = true;  // the entries of the applications menu
};

struct InstallSummary {
  fs::path install_dir;
  fs::path launcher_exe;
  std::optional<fs::path> desktop_shortcut;
  std::optional<fs::path> start_menu_shortcut;
};

struct InstallProgress {
  std::string text;
  int step = 0;  // 0 to 6: the step under way
  int percent = 0;
};

struct InstallFinished {
  Result<InstallSummary> result;
};

struct UninstallProgress {
  std::string text;
  int percent = 0;
};

struct UninstallFinished {
  Status result;
};

using WorkerEvent = std::variant<InstallProgress, InstallFinished, UninstallProgress, UninstallFinished>;

// Progress of a running flow; an empty function is the quiet form.
using InstallSink = std::function<void(const InstallProgress&)>;
using UninstallSink = std::function<void(const UninstallProgress&)>;

// The window's end of a worker channel: queues the event and wakes the window.
// False once the window is gone; the worker then carries on without telling anyone.
using EventSender = std::function<bool(WorkerEvent)>;

}  // namespace installer
