// The maker's shared game framework, module kesh: the table of contents.
//
//   draw_list.h the drawing list's records, the drawing state, the virtual
//               screen and the camera
//   settings.h  the settings table, the option flags and the modes they mirror
//   controls.h  the unified control table, latches, the pointer and its tests
//   draw.h      drawing operations, image slots and fonts, bitmap text,
//               string and random helpers
//   sound.h     sound-effect slots over the channel ring, tunes
//   screens.h   screen numbering, options, pause, game over, credits
//   tables.h    the flat entity tables, particles and stars
//   profile.h   the player profile record, name entry, score panels
//   scramble.h  the scrambler for score reports
//   world.h     the frame: the per-update and per-render pipeline, the rate
//               counters, the function keys, full screen, the program's end
//
// Bottom first: a pair includes only the pairs listed before it (the
// layer_order test checks that the pairs include each other without a
// circle).
#pragma once

#include "kesh/controls.h"
#include "kesh/draw.h"
#include "kesh/draw_list.h"
#include "kesh/profile.h"
#include "kesh/scramble.h"
#include "kesh/screens.h"
#include "kesh/settings.h"
#include "kesh/slots.h"
#include "kesh/sound.h"
#include "kesh/tables.h"
#include "kesh/world.h"

// Gives every framework global its start value and registers the
// framework's collector roots.
void zoInit_kesh();
