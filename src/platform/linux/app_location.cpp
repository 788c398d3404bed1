#include "platform/app_location.h"

#include <system_error>

namespace platform {

std::optional<std::filesystem::path> executable_dir() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || !exe.has_parent_path()) return std::nullopt;
  return exe.parent_path();
}

std::string_view page_origin() { return "zarevuvo://localhost"; }

}  // namespace platform
