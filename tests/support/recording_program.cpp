#include "support/recording_program.h"

#include <cstdlib>
#include <thread>

namespace testkit {

namespace {

std::string path_with_first(const fs::path& dir) {
  const char* old = std::getenv("PATH");
  return dir.string() + ":" + (old ? old : "/usr/bin:/bin");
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
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    std::vector<std::vector<std::string>> found;
    for (const auto& entry : fs::directory_iterator(dir_ / "calls")) {
      if (entry.path().extension() != ".call") continue;
      std::string raw = read_file(entry.path());
      std::vector<std::string> args;
      for (std::size_t start = 0; start < raw.size();) {
        std::size_t end = raw.find('\0', start);
        args.push_back(raw.substr(start, end - start));
        start = end + 1;
      }
      found.push_back(std::move(args));
    }
    if (found.size() >= count || std::chrono::steady_clock::now() >= deadline) return found;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace testkit
