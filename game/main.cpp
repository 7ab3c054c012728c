// The program's start, step by step and in this order; every library below
// is only called, none calls back up. A broken data folder ends the program
// before the window opens: the check has named each bad file, and without an
// application the host's loop does not run.
#include <cstdlib>

#include "game/data_check.h"
#include "game/program.h"
#include "host/velk_game.h"
#include "runtime/errors.h"
#include "runtime/gc.h"

int main(int argc, const char** argv) {
  ZoVelkGame* host = ZoVelkGame::Open();
  bool dataSound = false;
  try {
    zo_std_Start();
    zoInit();
    gc_init2();
    dataSound = zo_game_CheckData() == 0;
    if (dataSound) zoMain();
  } catch (ThrowableObject* exception) {
    host->FailStart(exception);
  }
  host->RunAndClose();
  return dataSound ? EXIT_SUCCESS : EXIT_FAILURE;
}
