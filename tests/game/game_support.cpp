/*
 * Sets up the fixture that game tests share. Once per suite it starts the runtime with a
 * windowless TestHost and an input device. Before each test it resets the framework's screen size,
 * game mode, controls and key tables, then makes a new c_MyGame. Build fills the grid and player
 * tables from text rows. Play runs p_Game updates, advancing the host clock by 16 ms each.
 * AddMummy and MummyCount scan the object slots. A test writes the tables through Plr, Cell and
 * Obj and then calls Play.
 */
#include "game_support.h"

#include "tests/support/start_runtime.h"

// Shared by every test in the suite; it is created once, inside the runtime start-up.
TestHost* GameTest::host = nullptr;

void GameTest::SetUpTestSuite() {
  UseUnservedScoreServer();
  // The host must exist before zoInit runs inside the runtime, and the input device is set after
  // it.
  StartRuntime([] {
    host = new TestHost;
    zoInit();
    zo_input_SetInputDevice((new c_InputDevice)->m_new());
  });
}

void GameTest::SetUp() {
  // The device size goes back to none, so a size set by one test does not leak into the next.
  host->width = host->height = 0;
  zo_app_ValidateDeviceWindow(false);
  // An 800x600 virtual screen, which the level generator and the board view in later tests are
  // measured against.
  zo_kesh_jscrw = 800;
  zo_kesh_jscrh = 600;
  zo_kesh_KESH_GameType = 2;
  zo_kesh_KESH_GameMode = GAMEMODE_PLAY;
  zo_kesh_KESH_EndofGame = 0;
  zo_kesh_FlushGame(1, 1, 1);
  for (int& k : zo_kesh_kdis) k = 0;
  for (int& k : zo_kesh_mdis) k = 0;
  zo_kesh_mdAll = 0;  // no pointer down: it would walk the hero
  ReleaseAll();
  game = new c_MyGame;
  zo_game_ScoreServer = String(UNSERVED_SCORE_SERVER);
}

void GameTest::Hold(int channel, bool held) { zo_kesh_KESH_Control[channel] = held ? 1.0f : 0.0f; }

void GameTest::ReleaseAll() {
  for (float& c : zo_kesh_KESH_Control) c = 0;
}

void GameTest::Build(const std::vector<std::string>& rows) {
  // W and H are last indices, not counts: nine rows of nine characters give W = H = 8, so loops
  // run 0..W inclusive.
  const int w = static_cast<int>(rows[0].size()) - 1;
  const int h = static_cast<int>(rows.size()) - 1;
  Plr(PLR_GRID_W) = static_cast<float>(w);
  Plr(PLR_GRID_H) = static_cast<float>(h);
  Plr(PLR_KEY_X) = 0;
  Plr(PLR_KEY_Y) = 0;
  Plr(PLR_KEY_TAKEN) = 0;
  bool keyPlaced = false;
  for (int y = 0; y <= h; ++y) {
    for (int x = 0; x <= w; ++x) {
      // Every column of the cell is cleared first, so lit counts, sink depths, blast counts and
      // distances from an earlier Build do not survive.
      for (int c = 0; c < GRID_STRIDE; ++c) Cell(x, y, c) = 0;
      const char ch = rows[y][x];
      float type = CELL_FLOOR;
      if (ch == '#') type = CELL_WALL;
      if (ch == '%') type = CELL_RUBBLE;
      if (ch == 'E') type = CELL_EXIT;
      if (ch >= '0' && ch <= '9') type = static_cast<float>(CELL_BLOCK + (ch - '0'));
      if (ch >= 'a' && ch <= 'j') Cell(x, y, GRID_MARKER) = static_cast<float>(MARKER_BASE + (ch - 'a'));
      if (ch == 'H') {
        Plr(PLR_HERO_X) = static_cast<float>(x);
        Plr(PLR_HERO_Y) = static_cast<float>(y);
      }
      // The key goes on the first '0' in row-major order, the top-left cell of block 0. In
      // MARKED_BLOCK that is (3, 3).
      if (ch == '0' && !keyPlaced) {
        Plr(PLR_KEY_X) = static_cast<float>(x);
        Plr(PLR_KEY_Y) = static_cast<float>(y);
        keyPlaced = true;
      }
      Cell(x, y, GRID_TYPE) = type;
    }
  }
  Plr(PLR_HERO_DX) = Plr(PLR_HERO_DY) = 0;
  Plr(PLR_FACING) = 2;
  Plr(PLR_ANIM) = 0;
  Plr(PLR_HURT) = 0;
  Plr(PLR_BOMB_TIMER) = 0;
  Plr(PLR_COMPLETE) = 0;
  Plr(PLR_LEVEL) = 1;
  Plr(PLR_TRACK_PHASE) = 9;
  Plr(PLR_LIVES) = 3;
  Plr(PLR_SCORE) = 0;
  // Every object slot is freed, so no mummy from an earlier Build is left behind.
  for (int s = 0; s < LEVEL_OBJ_SLOTS; ++s) Obj(s, OBJ_USED) = 0;
  for (int k = 0; k < PLR_SIDE_FLAGS; ++k) Plr(PLR_SIDES_NOW + k) = Plr(PLR_SIDES_DONE + k) = 0;
}

void GameTest::Play(int n) {
  for (int i = 0; i < n; ++i) {
    // Clearing Sprtup and the draw list before each update leaves only the last update's records
    // to inspect.
    host->clock += 16;
    zo_kesh_Sprtup = 0;
    zo_kesh_ResetDraw();
    game->p_Game();
  }
}

int GameTest::AddMummy(int x, int y, int wait) {
  game->p_SpawnMummy(x, y);
  int slot = -1;
  // The slot is found by position among used slots; if several mummies share the cell, the highest
  // slot wins.
  for (int s = 0; s < MUMMY_SLOTS; ++s)
    if (Obj(s, OBJ_USED) == 1 && Obj(s, OBJ_X) == x && Obj(s, OBJ_Y) == y) slot = s;
  Obj(slot, OBJ_WAIT) = static_cast<float>(wait);
  return slot;
}

int GameTest::MummyCount() {
  int n = 0;
  for (int s = 0; s < MUMMY_SLOTS; ++s) n += Obj(s, OBJ_USED) == 1 ? 1 : 0;
  return n;
}
