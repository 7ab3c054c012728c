#include "host/velk_game.h"

int main(int argc, const char** argv) {
  ZoVelkGame::Main(argc, argv);
  return 0;
}
