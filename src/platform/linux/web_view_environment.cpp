/*
 * Sets environment variables for the web view and remembers which of them it set, so they can be
 * told apart from the user's own. It also decides whether the web view composites with GL, from an
 * override variable or else from whether the machine has a DRM render node.
 */
#include "platform/linux/web_view_environment.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace platform {

namespace {

std::vector<std::string>& set_by_launcher() {
  static std::vector<std::string> names;  // written only before any thread starts
  return names;
}

bool software_gl_only() {
  const char* forced = std::getenv("LIBGL_ALWAYS_SOFTWARE");
  // Any non-empty value other than "0" forces software.
  if (forced && *forced && std::strcmp(forced, "0") != 0) return true;
  std::error_code ec;
  // A missing /dev/dri sets ec, the loop does nothing, and software is assumed.
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
    if (entry.path().filename().string().starts_with("renderD")) return false;
  }
  return true;
}

}  // namespace

void set_for_web_view(const char* name, const char* value) {
  // A variable the user set, even to an empty value, is neither changed nor recorded.
  if (std::getenv(name) != nullptr) return;
  // Only a successful set is recorded.
  if (::setenv(name, value, 0) == 0) set_by_launcher().emplace_back(name);
}

bool is_web_view_only_variable(std::string_view name) {
  for (const auto& set : set_by_launcher()) {
    if (set == name) return true;
  }
  return false;
}

bool accelerated_compositing() {
  const char* chosen = std::getenv("ZARNO_ACCELERATED_COMPOSITING");
  if (chosen && std::strcmp(chosen, "1") == 0) return true;
  if (chosen && std::strcmp(chosen, "0") == 0) return false;
  // Any value other than "1" or "0" falls back to detection.
  return !software_gl_only();
}

}  // namespace platform
