#include "platform/shared_library.h"

#include <dlfcn.h>

namespace platform {

bool shared_library_loads(const std::string& name) {
  // Kept mapped: libraries such as WebKitGTK start threads when loaded that outlive dlclose.
  void* handle = ::dlopen(name.c_str(), RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE);
  if (!handle) return false;
  ::dlclose(handle);
  return true;
}

}  // namespace platform
