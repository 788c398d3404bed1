// Small helpers shared by the tests: temporary folders, environment overrides, files.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testkit {

namespace fs = std::filesystem;

// A fresh folder removed again at the end of the scope.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }
  fs::path operator/(std::string_view name) const { return path_ / name; }

 private:
  fs::path path_;
};

// Sets (or unsets with nullopt) an environment variable and restores it at the end of the scope.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, std::optional<std::string> value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

// A private data root: HOME, APPDATA and USERPROFILE all point into a temporary folder.
class ScopedHome {
 public:
  ScopedHome();
  const fs::path& home() const { return dir_.path(); }
  fs::path data_root() const { return dir_.path() / ".morvadi"; }

 private:
  TempDir dir_;
  ScopedEnv appdata_, userprofile_, home_;
};

// Polls every 20 ms until done() holds; false after the time-out. A check that something does not
// happen waits for it with a short time-out: it returns as soon as the fault shows.
bool wait_until(const std::function<bool()>& done,
                std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));

// What a program run to its end printed on standard output; empty when it could not run.
std::string tool_output(const std::vector<std::string>& argv);

std::string read_file(const fs::path& path);
void write_file(const fs::path& path, std::string_view bytes);

// Everything below root as it stands, links not followed: for each relative path its kind and
// permission bits, and a file's size and SHA-256 or a link's target. Equal listings: nothing changed.
std::map<std::string, std::string> tree_listing(const fs::path& root);

fs::path source_dir();
fs::path binary_dir();
fs::path fixture_path(std::string_view relative);

}  // namespace testkit
