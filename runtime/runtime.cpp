/*
 * Gives the runtime's module globals their start values; registers no roots.
 */
#include "runtime/runtime.h"

void zoInit_runtime() {
  zo_random_Seed = RND_START_SEED;
  c_Stack2::m_NIL = String();
}
