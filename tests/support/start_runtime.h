// The runtime started in a test or benchmark program the way the program's
// main starts it (game/main.cpp), for the libraries the program tests.
#pragma once

// The first call empties the collector's lists (gc_init1), runs startValues
// (the zoInit_<folder> functions of the libraries in use, in layer order,
// after making any host object they need; may be null) and queues the roots
// (gc_init2). Later calls do nothing, so every fixture of a program may call
// it. The signal handlers and the locale of the program's start are left
// out: the test framework and the sanitizers keep their own.
void StartRuntime(void (*startValues)() = nullptr);
