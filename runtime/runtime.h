// The runtime core in one include: strings, arrays, the collector, printing
// and errors, containers, random numbers and math.
//
// Start-up order: everything static in the runtime (the collector's list
// heads, the shared empty string, the shared empty array of each element
// type, dbg_exstack, every String or Array global left at its default) is
// constant-initialised, so it is ready before any code runs, whatever the
// order of the translation units. Module globals get their start values in
// each library's zoInit_<folder>(), called by the program's zoInit().
#pragma once

#include "runtime/array.h"
#include "runtime/containers.h"
#include "runtime/errors.h"
#include "runtime/gc.h"
#include "runtime/string.h"

// The runtime's module globals: zo_random_Seed = 1234, c_Stack2::m_NIL = "".
// The runtime holds no collected globals, so it registers no roots.
void zoInit_runtime();
