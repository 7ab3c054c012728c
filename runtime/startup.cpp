// The runtime's start, kept apart from errors.cpp: code that only prints or
// reports errors links without the collector's start.
#include <clocale>
#include <csignal>

#include "runtime/errors.h"
#include "runtime/gc.h"

void zo_std_Start() {
  std::signal(SIGSEGV, sighandler);
  std::signal(SIGILL, sighandler);
  std::signal(SIGFPE, sighandler);
  if (!std::setlocale(LC_CTYPE, "en_US.UTF-8")) std::setlocale(LC_CTYPE, "");
  gc_init1();
}
