/*
 * Runs the collector's two start phases once per process; later calls return immediately.
 */
#include "tests/support/start_runtime.h"

#include "runtime/gc.h"

void StartRuntime(void (*startValues)()) {
  static bool started = false;
  if (started) return;
  started = true;
  gc_init1();
  if (startValues) startValues();
  gc_init2();
}
