/*
 * Gives freed heap memory back to the system on glibc and does nothing elsewhere.
 */
#include "core/util/free_memory.hpp"

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace scrivex_core::util {

void return_free_memory() {
#if defined(__GLIBC__)
  // The argument 0 asks for no padding to be kept at the heap's top.
  malloc_trim(0);
#endif
}

}  // namespace scrivex_core::util
