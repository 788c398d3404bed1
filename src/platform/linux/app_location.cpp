/*
 * Derives the program's folder from the running executable's path and gives the fixed origin pages
 * are served from.
 */
#include "platform/app_location.h"

#include "platform/command_line.h"

namespace platform {

std::optional<std::filesystem::path> executable_dir() {
  auto exe = running_executable();
  if (!exe || !exe->has_parent_path()) return std::nullopt;
  return exe->parent_path();
}

std::string_view page_origin() { return "zarevuvo://localhost"; }

}  // namespace platform
