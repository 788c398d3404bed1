/*
 * Backs the shared test helpers: polling with a deadline, scope-bound temporary folders and
 * environment variables, running a tool for its standard output, whole-file reads and writes, and
 * a fingerprint of a directory tree. TempDir and ScopedEnv undo their change in their destructors.
 * ScopedHome combines them, taking the values of its three variables from its own folder.
 */
#include "support/test_support.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "common/digest.h"
#include "platform/process.h"

namespace testkit {

// The condition is tested before the clock, so one already met returns true at once even with a
// zero timeout; once the deadline has passed the loop gives up without testing again.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

TempDir::TempDir() {
  std::random_device rd;
  fs::path base = fs::temp_directory_path();
  // create_directory returns false when the name already exists, so a clash between random names
  // just draws another, for up to 100 tries.
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = base / ("zarno-test-" + std::to_string(rd()));
    if (fs::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing when the folder cannot be removed.
  fs::remove_all(path_, ec);
}

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
  // previous_ stays empty when the variable was unset, and the destructor then unsets it instead
  // of setting it to an empty string.
  if (const char* old = std::getenv(name_.c_str())) previous_ = old;
  if (value) ::setenv(name_.c_str(), value->c_str(), 1);
  else ::unsetenv(name_.c_str());
}

ScopedEnv::~ScopedEnv() {
  if (previous_) ::setenv(name_.c_str(), previous_->c_str(), 1);
  else ::unsetenv(name_.c_str());
}

// dir_ is declared before the three ScopedEnv members, so it is built first and its path exists
// when they read it; destruction runs in reverse, restoring the variables before the folder goes.
ScopedHome::ScopedHome()
    : appdata_("APPDATA", dir_.path().string()),
      userprofile_("USERPROFILE", dir_.path().string()),
      home_("HOME", dir_.path().string()) {}

std::string tool_output(const std::vector<std::string>& argv) {
  platform::SpawnOptions options;
  options.argv = argv;
  // When run_captured reports failure, the result is an empty string, the same as for a tool that
  // printed nothing.
  Result<platform::CapturedRun> run = platform::run_captured(options, std::chrono::seconds(30));
  return run ? run->out : std::string();
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void write_file(const fs::path& path, std::string_view bytes) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::map<std::string, std::string> tree_listing(const fs::path& root) {
  std::map<std::string, std::string> listing;
  std::error_code ec;
  // The error_code overloads end the walk at the first error instead of throwing, so a missing
  // root yields an empty map.
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const fs::path& path = it->path();
    // symlink_status describes a link itself, not its target, which is what keeps links
    // unfollowed.
    const fs::file_status status = fs::symlink_status(path);
    std::ostringstream line;
    // The kind is the numeric file_type value, and the mode is printed in octal, e.g. 644 for
    // rw-r--r--.
    line << "kind " << static_cast<int>(status.type()) << " mode " << std::oct
         << static_cast<unsigned>(status.permissions()) << std::dec;
    if (fs::is_symlink(status)) line << " link " << fs::read_symlink(path).string();
    if (fs::is_regular_file(status)) {
      line << " size " << fs::file_size(path) << " sha256 " << digest::sha256_hex(read_file(path));
    }
    // Keys are relative to root with forward slashes, e.g. root/a/b.txt becomes "a/b.txt", and the
    // map keeps them in name order.
    listing[path.lexically_relative(root).generic_string()] = line.str();
  }
  return listing;
}

fs::path source_dir() { return ZARNO_SOURCE_DIR; }
fs::path binary_dir() { return ZARNO_BINARY_DIR; }
fs::path fixture_path(std::string_view relative) { return source_dir() / "tests" / "fixtures" / relative; }

}  // namespace testkit
