// Sends the game console's text to the public log-paste service, with secrets masked first.
#pragma once

#include <string>

#include "common/json.h"

namespace commands {

// The service's JSON answer unchanged (whatever the HTTP status), or {"success": false, "error"}.
Json handle_upload_mclogs(const std::string& log_text);

}  // namespace commands
