#pragma once

#include "common/result.h"

namespace platform {

// Connects to the display; fails with a Turkish text when there is none.
Status init_gui();

}  // namespace platform
