// The setup program's window road: the screens in a window of their own until it is closed.
#pragma once

#include <string_view>

#include "payload.h"
#include "setup_types.h"

namespace setup_ui {

// 0 when the window is closed; 1 with the reason on standard error when no window can be shown.
int run_window(const installer::SetupOptions& options, installer::Payload payload, std::string_view background_png);

}  // namespace setup_ui
