// Settings meant for the launcher's own process and its web view's processes, never for the programs
// the launcher starts (the game among them).
#pragma once

#include <string_view>

namespace platform {

// Sets the variable unless the user has: the user's own choice stands, for every process. Only
// before any thread starts, since it changes the environment.
void set_for_web_view(const char* name, const char* value);

// True for a variable that set_for_web_view set.
bool is_web_view_only_variable(std::string_view name);

// Whether the web view composites with GL: not where GL is drawn by the processor alone (no render
// node, or Mesa told to use software), which makes compositing slower than WebKit's own painting.
// ZARNO_ACCELERATED_COMPOSITING=1 or 0 overrides the choice made from the machine.
bool accelerated_compositing();

}  // namespace platform
