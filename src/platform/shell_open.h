// Handing a web address, file or folder to the user's default program.
#pragma once

#include <string>

#include "common/result.h"

namespace platform {

// Starts the desktop's opener with target as its single argument and does not wait for it.
Status open_with_default_app(const std::string& target);

}  // namespace platform
