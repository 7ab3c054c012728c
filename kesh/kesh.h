// The maker's shared game framework, module kesh: the table of contents.
//
//   world.h     framework state, the virtual screen, the drawing list and the
//               per-update / per-render pipeline, settings
//   draw.h      drawing state, recording operations, image slots and fonts,
//               bitmap text, string and random helpers
//   controls.h  the unified control table, latches and pointer tests
//   sound.h     sound-effect slots over the channel ring, tunes
//   tables.h    the flat entity tables, particles and stars
//   screens.h   screen numbering, options, pause, game over, credits
//   profile.h   the player profile record, name entry, score panels
//   scramble.h  the scrambler for score reports
#pragma once

#include "kesh/controls.h"
#include "kesh/draw.h"
#include "kesh/profile.h"
#include "kesh/scramble.h"
#include "kesh/screens.h"
#include "kesh/slots.h"
#include "kesh/sound.h"
#include "kesh/tables.h"
#include "kesh/world.h"

// Gives every framework global its start value and registers the
// framework's collector roots.
void zoInit_kesh();
