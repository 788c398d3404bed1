#include "platform/memory.h"

#include <malloc.h>

#include "platform/linux/web_view_environment.h"

namespace platform {

void release_free_heap() { malloc_trim(0); }

// glibc keeps up to 128 KiB..32 MiB of freed memory at the top of its heap (the limit grows with the
// largest block freed); the web process frees a great deal while the page starts. glibc reads the
// variable when a process starts, so it changes nothing in the launcher itself.
// The page's scripts are event handlers and short start-up code: the optimising tier compiles some of
// them at start and keeps its compiler's and their code's memory (about 3 MB), while the baseline
// compiler serves them as well.
void keep_web_processes_lean() {
  set_for_web_view("MALLOC_TRIM_THRESHOLD_", "131072");
  set_for_web_view("JSC_useDFGJIT", "false");
}

}  // namespace platform
