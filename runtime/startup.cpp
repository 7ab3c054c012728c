// The runtime's start, kept apart from errors.cpp because it calls the
// program's zoInit and zoMain: code that only prints or reports errors links
// without them.
#include <clocale>
#include <csignal>

#include "runtime/errors.h"
#include "runtime/gc.h"

int zo_std_main(int /*argc*/, const char** /*argv*/) {
  std::signal(SIGSEGV, sighandler);
  std::signal(SIGILL, sighandler);
  std::signal(SIGFPE, sighandler);
  if (!std::setlocale(LC_CTYPE, "en_US.UTF-8")) std::setlocale(LC_CTYPE, "");
  gc_init1();
  zoInit();
  gc_init2();
  zoMain();
  return 0;
}
