// Counts the heap blocks the whole process asks for, by taking the place of
// malloc, calloc and realloc: the proof that an update or a render allocates
// nothing. A sanitizer build owns those functions, so there nothing is
// counted and heap_counter_enabled() is false.
#pragma once

long heap_blocks();
bool heap_counter_enabled();
