// A kit of inline helpers over the frame: the list reaches the frame through it.
#pragma once

#include "lib/frame.h"

inline int FrameCount() { return FrameUpdate(); }
