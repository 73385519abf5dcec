// Handing freed heap memory back to the operating system.
#pragma once

namespace scrivex_core::util {

// Returns the free pages inside the heap to the system, where the allocator
// can (glibc's); elsewhere it does nothing. Freed memory otherwise stays
// resident for reuse, which is cheaper when it is reused soon and a waste when
// a large result is being built beside it.
void return_free_memory();

}  // namespace scrivex_core::util
