#pragma once

namespace platform {

// Hands the allocator's freed but kept pages back to the system (start-up frees much it never needs again).
void release_free_heap();

// The web view's processes hand freed heap back as well, where they would keep megabytes of it, and
// run the page's scripts without JavaScriptCore's optimising tier; the processes the launcher starts
// itself (the game among them) are left as they are. Call it before any thread starts: it changes
// the environment.
void keep_web_processes_lean();

}  // namespace platform
