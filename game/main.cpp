// The program's start, step by step and in this order; every library below
// is only called, none calls back up.
#include "game/program.h"
#include "host/velk_game.h"
#include "runtime/errors.h"
#include "runtime/gc.h"

int main(int argc, const char** argv) {
  ZoVelkGame* host = ZoVelkGame::Open();
  try {
    zo_std_Start();
    zoInit();
    gc_init2();
    zoMain();
  } catch (ThrowableObject* exception) {
    host->FailStart(exception);
  }
  host->RunAndClose();
  return 0;
}
