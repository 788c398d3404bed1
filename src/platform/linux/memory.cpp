#include "platform/memory.h"

#include <malloc.h>

#include <cstdlib>
#include <string_view>

#include "platform/linux/heap_trim.h"

namespace platform {

namespace {

constexpr const char* kTrimVariable = "MALLOC_TRIM_THRESHOLD_";
bool set_for_web_processes = false;  // written once before any thread starts

}  // namespace

void release_free_heap() { malloc_trim(0); }

// glibc keeps up to 128 KiB..32 MiB of freed memory at the top of its heap (the limit grows with the
// largest block freed); the web process frees a great deal while the page starts. glibc reads the
// variable when a process starts, so it changes nothing in the launcher itself.
void trim_heap_of_web_processes() {
  if (std::getenv(kTrimVariable) != nullptr) return;  // the user's own choice stands, for every process
  set_for_web_processes = ::setenv(kTrimVariable, "131072", 0) == 0;
}

bool is_web_process_only_variable(std::string_view name) { return set_for_web_processes && name == kTrimVariable; }

}  // namespace platform
