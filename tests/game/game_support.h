// Test support for the game's rules: a host without a window whose clock and
// saved state the test controls, the framework's tables ready, one c_MyGame,
// scripted controls, and small temples drawn as text.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/audio.h"
#include "game/application.h"
#include "game/level.h"
#include "game/online_scores.h"
#include "game/program.h"
#include "graphics/graphics.h"
#include "host/host.h"
#include "tests/game/unserved_score_server.h"

// A host with no window: the clock, the saved state and the device size
// (none unless a test gives one) belong to the test.
class TestHost : public ZoGame {
 public:
  int clock = 1000;
  int width = 0, height = 0;
  String state;
  int Millisecs() override { return clock; }
  int GetDeviceWidth() override { return width; }
  int GetDeviceHeight() override { return height; }
  int SaveState(String s) override {
    state = s;
    return 0;
  }
  String LoadState() override { return state; }
};

// The framework started as the program starts it, without devices.
class GameTest : public ::testing::Test {
 protected:
  static TestHost* host;

  static void SetUpTestSuite();
  void SetUp() override;

  c_MyGame* game = nullptr;

  // --- Controls ----------------------------------------------------------------------------------
  // Holds (or releases) a control channel of the keyboard record.
  void Hold(int channel, bool held = true);
  void ReleaseAll();

  // --- Temples drawn as text ---------------------------------------------------------------------
  // One string per row, all of one length: '#' wall, '.' floor, '%' rubble,
  // 'E' exit, '0'..'9' a cell of block i, 'a'..'j' a marker of block i on floor,
  // 'H' the hero on floor. The field is W = width - 1, H = rows - 1.
  void Build(const std::vector<std::string>& rows);

  // --- Running -----------------------------------------------------------------------------------
  // n updates of play (p_Game only, as the game's update runs it in play).
  void Play(int n = 1);

  // --- Tables ------------------------------------------------------------------------------------
  static float& Plr(int column) { return zo_kesh_plr[column]; }
  static float& Cell(int x, int y, int column) { return zo_kesh_grid[GridCell(x, y) + column]; }
  static float& Obj(int slot, int column) { return zo_kesh_obj[ObjSlot(slot) + column]; }
  static int Type(int x, int y) { return static_cast<int>(Cell(x, y, GRID_TYPE)); }
  // A mummy that stays where it is for `wait` updates; returns its slot.
  int AddMummy(int x, int y, int wait = 100000);
  int MummyCount();
};
