/*
 * Replaces malloc, calloc and realloc with versions that raise one process-wide counter and then
 * call glibc's __libc_ entry points. Nothing here lowers the counter, so it counts requests rather
 * than live blocks. Under AddressSanitizer or ThreadSanitizer the stubs return 0 and report the
 * counter disabled.
 */
#include "tests/support/heap_counter.h"

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)

long heap_blocks() { return 0; }
bool heap_counter_enabled() { return false; }

#else

namespace {
long blocks = 0;
}

extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_calloc(std::size_t count, std::size_t size);
extern "C" void* __libc_realloc(void* block, std::size_t size);

extern "C" void* malloc(std::size_t size) {
  ++blocks;
  return __libc_malloc(size);
}

extern "C" void* calloc(std::size_t count, std::size_t size) {
  ++blocks;
  return __libc_calloc(count, size);
}

extern "C" void* realloc(void* block, std::size_t size) {
  ++blocks;
  return __libc_realloc(block, size);
}

long heap_blocks() { return blocks; }
bool heap_counter_enabled() { return true; }

#endif
