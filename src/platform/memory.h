#pragma once

namespace platform {

// Hands the allocator's freed but kept pages back to the system (start-up frees much it never needs again).
void release_free_heap();

}  // namespace platform
