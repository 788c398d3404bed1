#pragma once

namespace platform {

// Hands the allocator's freed but kept pages back to the system (start-up frees much it never needs again).
void release_free_heap();

// The web view's processes hand freed heap back as well, where they would keep megabytes of it; the
// processes the launcher starts itself (the game among them) are left as they are. Call it before
// any thread starts: it changes the environment.
void trim_heap_of_web_processes();

}  // namespace platform
