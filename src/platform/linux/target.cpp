/*
 * Names the Linux x64 target as the host for this build.
 */
#include "platform/target.h"

namespace platform {

const Target& host_target() { return linux_x64(); }

}  // namespace platform
