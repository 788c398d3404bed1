// Whether a shared library of the system can be loaded by this process.
#pragma once

#include <string>

namespace platform {

// Loads the library by name or path (it then stays in the process); true when loading worked.
bool shared_library_loads(const std::string& name);

}  // namespace platform
