// A frame over the drawing list.
#pragma once

int FrameUpdate();
