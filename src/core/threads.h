// Detached threads whose body never lets an exception escape.
#pragma once

#include <functional>
#include <string>

namespace threads {

// Starts body on a detached thread; what escapes it is logged. The process ends when no thread can
// be started at all, since every caller relies on its thread running.
void start_detached(const std::string& name, std::function<void()> body);

}  // namespace threads
