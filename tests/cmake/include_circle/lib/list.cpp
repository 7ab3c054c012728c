/*
 * Defines ListRecord, which reaches FrameUpdate in frame.cpp through the inline FrameCount of
 * frame_kit.h.
 */
#include "lib/list.h"

#include "lib/frame_kit.h"

int ListRecord() { return FrameCount(); }
