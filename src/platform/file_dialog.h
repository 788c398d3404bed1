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

// Both show the dialog on the UI thread; called from a worker they block only that worker until the
// dialog closes, while the UI loop keeps running.
// One file; nullopt when the user chose nothing.
std::optional<std::filesystem::path> choose_file(const std::string& title, const FileFilter& filter);
// Several files; empty when the user chose nothing.
std::vector<std::filesystem::path> choose_files(const std::string& title, const FileFilter& filter);

}  // namespace platform
