/*
 * Puts a shell script named after the program in a temporary bin directory placed first on PATH. A
 * call to that name from the code under test then runs the script instead. Each call writes its
 * arguments to a file named by the shell's process id, and calls() polls that directory until
 * enough finished calls appear.
 */
#include "support/recording_program.h"

#include <cstdlib>

namespace testkit {

namespace {

std::string path_with_first(const fs::path& dir) {
  const char* old = std::getenv("PATH");
  // With PATH unset, the fallback /usr/bin and /bin keep the script's own tools (printf, mv)
  // resolvable.
  return dir.string() + ":" + (old ? old : "/usr/bin:/bin");
}

// The arguments of each completed call recorded in `dir`.
std::vector<std::vector<std::string>> calls_in(const fs::path& dir) {
  std::vector<std::vector<std::string>> found;
  for (const auto& entry : fs::directory_iterator(dir)) {
    // Only renamed, finished ".call" files count; a ".part" still being written is skipped. The
    // order of calls is the directory iterator's, not call order.
    if (entry.path().extension() != ".call") continue;
    std::string raw = read_file(entry.path());
    std::vector<std::string> args;
    for (std::size_t start = 0; start < raw.size();) {
      // Every argument ends in a NUL, so find always succeeds and start lands exactly at the end.
      // A call with no arguments leaves an empty file and an empty list.
      std::size_t end = raw.find('\0', start);
      args.push_back(raw.substr(start, end - start));
      start = end + 1;
    }
    found.push_back(std::move(args));
  }
  return found;
}

}  // namespace

RecordingProgram::RecordingProgram(const std::string& name) : name_(name), path_("PATH", path_with_first(dir_.path() / "bin")) {
  fs::create_directories(dir_ / "calls");
  fs::path program = this->program();
  // Each call writes its arguments NUL-separated to a file of its own, renamed into place when complete.
  write_file(program, "#!/bin/sh\n"
                      "f='" + (dir_ / "calls").string() + "'/$$\n"
                      "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$f.part\"\n"
                      "mv \"$f.part\" \"$f.call\"\n");
  fs::permissions(program, fs::perms::owner_all);
}

std::vector<std::vector<std::string>> RecordingProgram::calls(std::size_t count, std::chrono::milliseconds timeout) const {
  std::vector<std::vector<std::string>> found;
  wait_until(
      [&] {
        // The whole directory is reread on each poll. After the time-out, found holds whatever was
        // recorded, possibly fewer than count.
        found = calls_in(dir_ / "calls");
        return found.size() >= count;
      },
      timeout);
  return found;
}

}  // namespace testkit
