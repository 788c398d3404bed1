// GameProcess owns a platform::ChildProcess; its destructor needs the complete type.
#include "core/app_types.h"

#include "platform/process.h"
