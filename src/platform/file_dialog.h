// The native open-file dialog.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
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

using FolderAnswer = std::function<void(std::optional<std::filesystem::path>)>;

// For a program whose own window is not GTK's (the setup program): shows the folder chooser on a
// thread of its own, so the caller's window keeps running meanwhile, kept above the window whose
// native id is owner (0 for none) and opened at start when that folder exists. answer gets the
// folder, or nothing when the user cancelled or no chooser could be shown; it runs on the
// chooser's thread.
void choose_folder_detached(const std::string& title, const std::filesystem::path& start, std::uintptr_t owner,
                            FolderAnswer answer);

}  // namespace platform
