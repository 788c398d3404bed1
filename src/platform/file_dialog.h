// The native open-file dialog.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct FileFilter {
  std::string name;
  std::vector<std::string> patterns;  // shell-style name patterns such as "*.exe"
};

// Shows a single-file open dialog on the UI thread and blocks the calling worker thread until it
// closes; nullopt when the user chose nothing.
std::optional<std::filesystem::path> choose_file(const std::string& title, const FileFilter& filter);

}  // namespace platform
