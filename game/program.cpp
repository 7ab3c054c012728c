/*
 * Runs each library's start step in layer order, runtime first and game last, then creates the
 * application object.
 */
#include "game/program.h"

#include "app/app.h"
#include "audio/audio.h"
#include "game/application.h"
#include "game/online_scores.h"
#include "graphics/graphics.h"
#include "host/host.h"
#include "kesh/kesh.h"
#include "net/async.h"
#include "runtime/runtime.h"

// An empty address from the reader turns online scores off.
void zoInit_game() { zo_game_ScoreServer = zo_game_ReadScoreServer(); }

int zoInit() {
  zoInit_runtime();
  zoInit_host();
  zoInit_graphics();
  zoInit_audio();
  zoInit_net();
  zoInit_app();
  zoInit_kesh();
  zoInit_game();
  return 0;
}

int zoMain() {
  (new c_MyGame)->m_new();
  return 0;
}
