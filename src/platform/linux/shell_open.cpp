/*
 * Opens a target with the desktop's default application through a detached xdg-open.
 */
#include "platform/shell_open.h"

#include "platform/process.h"

namespace platform {

Status open_with_default_app(const std::string& target) { return start_detached({"xdg-open", target}); }

}  // namespace platform
