/*
 * Defines FrameUpdate, which returns whatever ListRecord of the drawing list returns.
 */
#include "lib/frame.h"

#include "lib/list.h"

int FrameUpdate() { return ListRecord(); }
