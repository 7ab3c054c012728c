// The rules of play, driven update by update with scripted controls on small
// temples drawn as text.

// Index of this file:
// - Markers, blocks, the key and the exit
// - The hero
// - Bombs
// - Catches and lives
// - Skip key
// - Mummies
// - Distance field
// - Probes
// - The rules hint
// - Every window shape plays

#include <algorithm>
#include <deque>
#include <set>
#include <utility>
#include <vector>

#include "game/gameplay.h"
#include "game_support.h"
#include "tests/support/heap_counter.h"

namespace {

using CellSet = std::set<std::pair<int, int>>;

// Block 0 with its four markers ('a').
const std::vector<std::string> MARKED_BLOCK = {
    "#########", "#.......#", "#..a....#", "#.a00a..#", "#..00...#", "#..a....#", "#.......#", "#.......#", "####E####",
};
// The (x, y) of the four 'a' cells around block 0's 2x2 cells at x, y = 3..4: above, left, right
// and below.
const int MARKERS[4][2] = {{3, 2}, {2, 3}, {5, 3}, {3, 5}};

// A 7x7 floor inside a wall ring, with the exit at (4, 8) in the bottom wall.
const std::vector<std::string> OPEN_ROOM = {
    "#########", "#.......#", "#.......#", "#.......#", "#.......#", "#.......#", "#.......#", "#.......#", "####E####",
};

class PlayTest : public GameTest {
 protected:
  void PutHero(int x, int y) {
    Plr(PLR_HERO_X) = static_cast<float>(x);
    Plr(PLR_HERO_Y) = static_cast<float>(y);
  }
  // Only scans 0..8 on both axes, which matches the 9x9 rooms these tests build.
  CellSet Blasted() {
    CellSet cells;
    for (int x = 0; x <= 8; ++x)
      for (int y = 0; y <= 8; ++y)
        if (Cell(x, y, GRID_BLAST) > 0) cells.insert({x, y});
    return cells;
  }
};

// --- Markers, blocks, the key and the exit -------------------------------------------------------

TEST_F(PlayTest, BlockOpensTheUpdateAfterAllFourMarkersAreFoundLit) {
  // The lit counts of 200 stay above zero for the whole test, so only the order of finding and
  // opening is measured.
  Build(MARKED_BLOCK);
  PutHero(1, 1);
  for (const auto& m : MARKERS) Cell(m[0], m[1], GRID_LIT) = 200;
  Play();
  EXPECT_EQ(Type(3, 3), CELL_BLOCK) << "found lit in this update";
  Play();
  for (int x = 3; x <= 4; ++x)
    for (int y = 3; y <= 4; ++y) EXPECT_EQ(Type(x, y), CELL_OPENED + CELL_BLOCK);
  // All four cells of the 2x2 block are scored once each.
  EXPECT_EQ(Plr(PLR_SCORE), 4 * BLOCK_CELL_POINTS);
}

TEST_F(PlayTest, SteppingOnTheFourthMarkerOpensTheBlockTwoUpdatesLater) {
  Build(MARKED_BLOCK);
  PutHero(3, 5);  // on the bottom marker
  // The fourth marker, under the hero, is unlit, so the block cannot open until stepping on it
  // lights it.
  for (int n = 0; n < 3; ++n) Cell(MARKERS[n][0], MARKERS[n][1], GRID_LIT) = 200;
  Play();
  EXPECT_EQ(Cell(3, 5, GRID_LIT), MARKER_LIT_UPDATES);
  Play();
  EXPECT_EQ(Type(3, 3), CELL_BLOCK);
  Play();
  EXPECT_EQ(Type(3, 3), CELL_OPENED + CELL_BLOCK);
}

TEST_F(PlayTest, BlockStaysClosedWhenAMarkerRunsOutFirst) {
  Build(MARKED_BLOCK);
  PutHero(3, 5);
  // A count of 1 runs out in the first update, before the fourth marker is lit, so the four are
  // never lit together.
  for (int n = 0; n < 3; ++n) Cell(MARKERS[n][0], MARKERS[n][1], GRID_LIT) = 1;
  Play(10);
  EXPECT_EQ(Type(3, 3), CELL_BLOCK);
  EXPECT_EQ(Plr(PLR_SCORE), 0);
}

TEST_F(PlayTest, MarkerUnderRubbleKeepsItsBlockClosedUntilBlasted) {
  Build(MARKED_BLOCK);
  // Rubble over the bottom marker hides it, so the three lit markers alone cannot open the block.
  Cell(3, 5, GRID_TYPE) = CELL_RUBBLE;
  PutHero(3, 6);
  for (int n = 0; n < 3; ++n) Cell(MARKERS[n][0], MARKERS[n][1], GRID_LIT) = 200;
  Play(5);
  EXPECT_EQ(Type(3, 3), CELL_BLOCK);
  game->p_Boom(3, 5);
  EXPECT_EQ(Type(3, 5), CELL_FLOOR);
  Hold(CTRL_UP);
  Play(11);  // ten updates to get there, lit in the next
  EXPECT_EQ(Cell(3, 5, GRID_LIT), MARKER_LIT_UPDATES) << "lit once the rubble is gone";
  Hold(CTRL_UP, false);
  Play(2);
  EXPECT_EQ(Type(3, 3), CELL_OPENED + CELL_BLOCK);
}

// Forty seeds, each opening both blocks at once through their side flags. Any mummy must stand on
// an opened cell of block 1, never of key block 0.
TEST_F(PlayTest, KeyBlockNeverReleasesAMummyOthersAtTheLevelsChance) {
  const std::vector<std::string> twoBlocks = {
      "#########", "#.......#", "#.00....#", "#.00....#", "#.......#",
      "#....11.#", "#....11.#", "#.......#", "####E####",
  };
  int released = 0;
  for (int trial = 0; trial < 40; ++trial) {
    Build(twoBlocks);
    Plr(PLR_LEVEL) = 7;  // chance limited to 5 in 10
    zo_random_Seed = 1000 + trial;
    Plr(PLR_SIDES_NOW + CELL_BLOCK) = 1;
    Plr(PLR_SIDES_NOW + CELL_BLOCK + 1) = 1;
    Play();
    for (int s = 0; s < MUMMY_SLOTS; ++s) {
      if (Obj(s, OBJ_USED) == 0) continue;
      ++released;
      EXPECT_EQ(Type(static_cast<int>(Obj(s, OBJ_X)), static_cast<int>(Obj(s, OBJ_Y))), CELL_OPENED + CELL_BLOCK + 1);
    }
  }
  // 160 cells of block 1 at one in two.
  EXPECT_GT(released, 50);
  // Forty trials of four block-1 cells are 160 chances. At one in two about 80 are expected, and
  // 50..110 allows for the spread of 40 seeds.
  EXPECT_LT(released, 110);
}

TEST_F(PlayTest, KeyCannotBeTakenBeforeItsBlockHasSunk) {
  Build({
      "#########",
      "#.......#",
      "#.......#",
      "#.H00...#",
      "#..00...#",
      "#.......#",
      "#.......#",
      "#.......#",
      "####E####",
  });
  // The side flag opens block 0 at once. The key at (3, 3) then lies in a cell that sinks update
  // by update.
  Plr(PLR_SIDES_NOW + CELL_BLOCK) = 1;
  Hold(CTRL_RIGHT);
  bool moved = false;
  // Stops as soon as the key is taken; 200 updates is only a guard against a stuck test.
  for (int n = 0; n < 200 && Plr(PLR_KEY_TAKEN) == 0; ++n) {
    Play();
    if (!moved && Plr(PLR_HERO_DX) != 0) {
      moved = true;
      // The first update with a nonzero offset must already find the key cell at full depth.
      EXPECT_EQ(Cell(3, 3, GRID_SINK), SINK_DEPTH) << "the hero set off before the block had sunk";
    }
  }
  EXPECT_TRUE(moved);
  EXPECT_EQ(Plr(PLR_KEY_TAKEN), 1);
  // Taking the key leaves the hero on the key's cell (3, 3), one step right of (2, 3).
  EXPECT_EQ(Plr(PLR_HERO_X), 3);
}

TEST_F(PlayTest, ExitOpensWithTheKeyAndCompletesTheLevel) {
  Build(OPEN_ROOM);
  PutHero(4, 7);
  Hold(CTRL_DOWN);
  Play(30);
  EXPECT_EQ(Plr(PLR_HERO_Y), 7) << "the closed exit is solid";

  Plr(PLR_KEY_TAKEN) = 1;
  int updates = 0;
  // With the key the exit at (4, 8) turns to open floor. One cell down takes ten updates, and
  // arrival completes the level.
  while (Plr(PLR_HERO_Y) < 8 && updates < 30) {
    Play();
    ++updates;
  }
  EXPECT_EQ(updates, 10);
  EXPECT_EQ(Plr(PLR_SCORE), LEVEL_POINTS);
  EXPECT_EQ(Plr(PLR_AWARDS), 1);
  EXPECT_EQ(Plr(PLR_COMPLETE), 1);

  // PLR_COMPLETE counts from 1 on arrival up to 120. The level changes on the next update, and the
  // score stays at one LEVEL_POINTS.
  Play(119);
  EXPECT_EQ(Plr(PLR_COMPLETE), 120);
  EXPECT_EQ(Plr(PLR_LEVEL), 1);
  EXPECT_EQ(Plr(PLR_SCORE), LEVEL_POINTS) << "points only once";
  Play();
  EXPECT_EQ(Plr(PLR_LEVEL), 2) << "a new level on the 121st update";
  EXPECT_EQ(Plr(PLR_COMPLETE), 0);
  EXPECT_EQ(Plr(PLR_HERO_Y), 1);
}

// --- The hero ------------------------------------------------------------------------------------

// The mouse pressed on the board and dragged walks Lou the way of the drag
// (the framework's virtual pad), while it is held; let go, he stops at the
// next cell. A press without a drag moves nothing.
TEST_F(PlayTest, PressingAndDraggingTheMouseWalksLou) {
  Build(OPEN_ROOM);
  PutHero(1, 1);
  // Scale 1 makes drag distances in device pixels equal virtual units; the old scale is restored
  // at the end.
  const float scale = zo_kesh_KESH_Scale;
  zo_kesh_KESH_Scale = 1;  // device pixels are virtual units
  const auto mouse = [](int event, float x, float y) { zo_input_device->p_MouseEvent(event, 0, x, y); };
  // Each update runs UpdateWorld, then the game update, then EndUpdate, so the game reads the
  // pointer state of that update.
  const auto update = [&](int n) {
    for (int i = 0; i < n; ++i) {
      zo_kesh_UpdateWorld();
      Play();
      zo_input_device->p_EndUpdate();
    }
  };
  update(1);  // the pointer up
  mouse(c_ZoGameEvent::MouseDown, 400, 300);
  update(20);
  EXPECT_EQ(Plr(PLR_HERO_X), 1) << "a press alone";
  EXPECT_EQ(Plr(PLR_HERO_Y), 1);

  // Holding the drag for 30 updates takes the hero three cells, from x = 1 to x = 4, at ten
  // updates a cell.
  mouse(c_ZoGameEvent::MouseMove, 480, 300);  // a drag to the right, beyond full deflection
  update(30);
  EXPECT_EQ(Plr(PLR_HERO_X), 4);

  mouse(c_ZoGameEvent::MouseUp, 480, 300);
  // Released partway through a step, he still finishes it and stops at x = 5.
  update(10);  // the step begun is finished
  EXPECT_EQ(Plr(PLR_HERO_X), 5);
  update(30);
  EXPECT_EQ(Plr(PLR_HERO_X), 5) << "let go, Lou stops";

  mouse(c_ZoGameEvent::MouseDown, 200, 100);  // anywhere: the drag counts, not the place
  update(1);
  // Eighty units down from the press moves him from y = 1 to y = 4 in 30 updates, as the rightward
  // drag did.
  mouse(c_ZoGameEvent::MouseMove, 200, 180);
  update(30);
  EXPECT_EQ(Plr(PLR_HERO_X), 5);
  EXPECT_EQ(Plr(PLR_HERO_Y), 4) << "dragged down";
  mouse(c_ZoGameEvent::MouseUp, 200, 180);
  zo_kesh_KESH_Scale = scale;
}

TEST_F(PlayTest, HeroTakesTenUpdatesACellAndTurnsAtJunctionsByFacingOrder) {
  Build({
      "#########",
      "#H#######",
      "#.#######",
      "#.#######",
      "#....####",
      "#.#######",
      "#.#######",
      "#.#######",
      "####E####",
  });
  // Down and right held together: where both are open, the facing order decides which one is
  // taken.
  Hold(CTRL_DOWN);
  Hold(CTRL_RIGHT);
  Play(10);
  EXPECT_EQ(Plr(PLR_HERO_Y), 2);
  // The step into y = 2 ends and the next begins in one update, so DY is already one STEP.
  EXPECT_EQ(Plr(PLR_HERO_DY), STEP) << "arrived and set off again in the same update";
  // Right is blocked at rows 2 and 3: on down; at the junction the turn wins.
  Play(20);
  EXPECT_EQ(Plr(PLR_HERO_Y), 4);
  EXPECT_EQ(Plr(PLR_HERO_X), 1);
  // Facing 1 is the right: at (1, 4) the hero turned right, though down was still open.
  EXPECT_EQ(Plr(PLR_FACING), 1);
  Play(30);
  EXPECT_EQ(Plr(PLR_HERO_Y), 4);
  // Thirty more updates are three cells right, from x = 1 to x = 4, with the corridor closed
  // beyond.
  EXPECT_EQ(Plr(PLR_HERO_X), 4);
}

// The only way down from row 3 is at (3, 4). Holding right and down, the hero walks right until
// that opening and takes it.
TEST_F(PlayTest, FacingAcrossPrefersUpAndDownOverGoingOn) {
  Build({
      "#########",
      "#########",
      "#...#####",
      "#H.....##",
      "###.#####",
      "#########",
      "#########",
      "#########",
      "####E####",
  });
  Hold(CTRL_RIGHT);
  Hold(CTRL_DOWN);
  Play(10);
  EXPECT_EQ(Plr(PLR_HERO_X), 2);
  EXPECT_EQ(Plr(PLR_FACING), 1) << "down was blocked at (1, 3)";
  Play(20);
  EXPECT_EQ(Plr(PLR_HERO_X), 3);
  EXPECT_EQ(Plr(PLR_HERO_Y), 4) << "turned down at the junction";
}

// --- Bombs ---------------------------------------------------------------------------------------

TEST_F(PlayTest, BombDropsOnTheCellBeingLeftUpToHalfWay) {
  struct Case {
    int updates;
    float offset;
    bool dropped;
  };
  // Ten updates cross a cell, so each adds 0.1. Four moving updates plus the bomb update give 0.5,
  // still dropped on x = 2; one more gives 0.6, too far.
  const Case cases[] = {{4, 0.5f, true}, {5, 0.6f, false}};
  for (const Case& c : cases) {
    Build(OPEN_ROOM);
    PutHero(2, 2);
    Hold(CTRL_RIGHT);
    Play(c.updates);
    Hold(CTRL_BOMB);
    Play();
    Hold(CTRL_BOMB, false);
    Hold(CTRL_RIGHT, false);
    EXPECT_FLOAT_EQ(Plr(PLR_HERO_DX), c.offset);
    EXPECT_EQ(Plr(PLR_BOMB_TIMER) > 0, c.dropped) << "offset " << c.offset;
    if (c.dropped) {
      EXPECT_EQ(Plr(PLR_BOMB_X), 2);
    }
  }
}

TEST_F(PlayTest, BombExplodes89UpdatesAfterTheDropInACross) {
  Build(OPEN_ROOM);
  PutHero(4, 4);
  Cell(4, 1, GRID_TYPE) = CELL_RUBBLE;
  Hold(CTRL_BOMB);
  Play();
  Hold(CTRL_BOMB, false);
  EXPECT_EQ(Plr(PLR_BOMB_TIMER), BOMB_FUSE);
  // BOMB_FUSE updates in all: the dropping update, 88 more with no blast, and the explosion on the
  // next.
  Play(88);
  EXPECT_TRUE(Blasted().empty());
  Play();
  // A 3x3 square around (4, 4) plus arms from 2 to 4 cells in each direction. The upper arm
  // reaches the rubble at (4, 1) and the right arm the wall at (8, 4).
  CellSet expected;
  for (int a = -1; a <= 1; ++a)
    for (int c = -1; c <= 1; ++c) expected.insert({4 + a, 4 + c});
  for (int k = 2; k <= 4; ++k) {
    expected.insert({4 + k, 4});
    expected.insert({4 - k, 4});
    expected.insert({4, 4 + k});
    expected.insert({4, 4 - k});
  }
  EXPECT_EQ(Blasted(), expected);
  EXPECT_EQ(Plr(PLR_BOMB_TIMER), 0);
  EXPECT_EQ(Type(4, 1), CELL_FLOOR) << "rubble destroyed";
  EXPECT_EQ(Type(8, 4), CELL_WALL) << "walls stay";
}

TEST_F(PlayTest, BlastAtTheBorderClampsOntoTheBorderCells) {
  Build(OPEN_ROOM);
  // A timer of 2 explodes in this one update, as in the skip-key test.
  Plr(PLR_BOMB_TIMER) = 2;
  Plr(PLR_BOMB_X) = 1;
  Plr(PLR_BOMB_Y) = 1;
  PutHero(6, 6);
  Play();
  // From (1, 1), arms that would leave the field clamp onto row 0 and column 0, already in the
  // square. Only the right and down arms add cells, at 3..5.
  CellSet expected;
  for (int x = 0; x <= 2; ++x)
    for (int y = 0; y <= 2; ++y) expected.insert({x, y});
  for (int k = 3; k <= 5; ++k) {
    expected.insert({k, 1});
    expected.insert({1, k});
  }
  EXPECT_EQ(Blasted(), expected);
}

TEST_F(PlayTest, BlastHurtsTheHeroAboveTwoAndKillsAMummyDownToOne) {
  // The countdown is lowered when its cell is drawn, before anyone is hit.
  struct Case {
    float before;
    bool heroHurt, mummyDies;
  };
  // Each count is lowered by one before the check. 4 becomes 3 and hurts the hero while 3 becomes
  // 2 does not; 2 becomes 1 and kills a mummy while 1 becomes 0 does not.
  const Case cases[] = {{4, true, true}, {3, false, true}, {2, false, true}, {1, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    Build(OPEN_ROOM);
    PutHero(2, 2);
    Cell(2, 2, GRID_BLAST) = c.before;
    Play();
    EXPECT_EQ(Plr(PLR_LIVES), c.heroHurt ? 2 : 3);

    Build(OPEN_ROOM);
    PutHero(6, 6);
    AddMummy(2, 2);
    Cell(2, 2, GRID_BLAST) = c.before;
    Play();
    EXPECT_EQ(MummyCount(), c.mummyDies ? 0 : 1);
    EXPECT_EQ(Plr(PLR_SCORE), c.mummyDies ? MUMMY_POINTS : 0);
  }
}

// --- Catches and lives ---------------------------------------------------------------------------

TEST_F(PlayTest, CatchGivesNinetyUpdatesOfProtectionAndTheFourthEndsTheGame) {
  Build(OPEN_ROOM);
  PutHero(3, 3);
  // The mummy waits in the hero's cell, so it catches again as soon as each protection ends.
  AddMummy(3, 3);
  Play();
  EXPECT_EQ(Plr(PLR_LIVES), 2);
  EXPECT_EQ(Plr(PLR_HURT), PROTECTION_UPDATES);
  // Catches with lives 1, 0 and -1 each come PROTECTION_UPDATES after the previous. Only the
  // fourth, reaching -1, sets KESH_EndofGame.
  for (int lives = 1; lives >= -1; --lives) {
    int updates = 0;
    while (Plr(PLR_LIVES) > lives && updates < 200) {
      Play();
      ++updates;
    }
    EXPECT_EQ(updates, PROTECTION_UPDATES);
    EXPECT_EQ(zo_kesh_KESH_EndofGame, lives < 0 ? 1 : 0) << "lives " << lives;
  }
  EXPECT_EQ(zo_kesh_KESH_EndReason, 0);
}

TEST_F(PlayTest, AfterTheFourthCatchTheHeroTakesNoOrdersAndEarnsNothing) {
  Build(OPEN_ROOM);
  Plr(PLR_KEY_TAKEN) = 1;
  PutHero(4, 7);
  // Lives at -1 is the state after the fourth catch, set directly.
  Plr(PLR_LIVES) = -1;
  const float score = Plr(PLR_SCORE);
  const float level = Plr(PLR_LEVEL);
  for (int channel : {CTRL_DOWN, CTRL_BOMB, CTRL_SKIP_LEVEL}) Hold(channel);
  Play(30);
  EXPECT_EQ(Plr(PLR_HERO_Y), 7) << "no walking out of the open exit";
  EXPECT_EQ(Plr(PLR_BOMB_TIMER), 0) << "no bomb";
  EXPECT_EQ(Plr(PLR_LEVEL), level) << "no skipping";
  EXPECT_EQ(Plr(PLR_SCORE), score);
}

TEST_F(PlayTest, NoCatchWhileTheLevelIsCompleting) {
  Build(OPEN_ROOM);
  // The hero stands on the open exit with the key taken, so arriving there has already started the
  // level's completion.
  PutHero(4, 8);
  Plr(PLR_KEY_TAKEN) = 1;
  AddMummy(4, 8);
  Play(50);
  EXPECT_EQ(Plr(PLR_LIVES), 3);
}

// --- Skip key ------------------------------------------------------------------------------------

TEST_F(PlayTest, SkipKeyReplacesTheLevelKeepingScoreLivesAndABurningBomb) {
  Build(OPEN_ROOM);
  Plr(PLR_SCORE) = 500;
  Plr(PLR_LIVES) = 2;
  Plr(PLR_BOMB_TIMER) = 50;
  Plr(PLR_BOMB_X) = 6;
  Plr(PLR_BOMB_Y) = 6;
  Hold(CTRL_SKIP_LEVEL);
  // Three updates with the key held still give a single new level.
  Play(3);
  EXPECT_EQ(Plr(PLR_LEVEL), 2) << "one new level per press";
  // The new level is generated afresh for the 800x600 screen, which gives a field 24 wide, unlike
  // the 8-wide OPEN_ROOM.
  EXPECT_EQ(Plr(PLR_GRID_W), 24);
  EXPECT_EQ(Plr(PLR_SCORE), 500);
  EXPECT_EQ(Plr(PLR_LIVES), 2);
  // Three updates lowered the timer from 50 to 47, so the fuse kept burning across the level
  // change.
  EXPECT_EQ(Plr(PLR_BOMB_TIMER), 47);
  Hold(CTRL_SKIP_LEVEL, false);
  // 45 more updates leave 2, and the next update explodes it at (6, 6) in the new level.
  Play(45);
  EXPECT_EQ(Cell(6, 6, GRID_BLAST), 0);
  Play();
  EXPECT_EQ(Cell(6, 6, GRID_BLAST), BLAST_UPDATES) << "the bomb went off where it lay";
}

// --- Mummies -------------------------------------------------------------------------------------

TEST_F(PlayTest, BlockedMummyTurnsToTheLastNeighbourNearerTheHero) {
  Build(OPEN_ROOM);
  PutHero(1, 1);
  Cell(5, 4, GRID_TYPE) = CELL_WALL;
  // Wait 0 lets the mummy decide in this update, with hand-written distances and no distance layer
  // from a real search.
  const int s = AddMummy(4, 4, 0);
  Obj(s, OBJ_DIR) = 1;  // into the wall
  Plr(PLR_TRACK_PHASE) = 9;
  Cell(4, 4, GRID_DIST) = 5;
  Cell(4, 3, GRID_DIST) = 4;
  Cell(3, 4, GRID_DIST) = 4;
  Cell(4, 5, GRID_DIST) = 6;
  Play();
  // Up (4, 3) and left (3, 4) both have 4, less than its own 5; down has 6. With a tie, the one
  // checked last, left (3), wins.
  EXPECT_EQ(Obj(s, OBJ_DIR), 3) << "left wins over up";
  EXPECT_EQ(Obj(s, OBJ_DX), 0);
  // Zero offsets: blocked, the mummy only turned and did not start moving in that update.
  EXPECT_EQ(Obj(s, OBJ_DY), 0);
}

TEST_F(PlayTest, WaitingMummyStandsStill) {
  Build(OPEN_ROOM);
  PutHero(1, 1);
  const int s = AddMummy(5, 5, 30);
  Play(29);
  EXPECT_EQ(Obj(s, OBJ_X), 5);
  EXPECT_EQ(Obj(s, OBJ_Y), 5);
  EXPECT_EQ(Obj(s, OBJ_ANIM), 0);
  Play(40);
  // Within the next 40 updates it has left the cell or begun a step.
  EXPECT_TRUE(Obj(s, OBJ_X) != 5 || Obj(s, OBJ_Y) != 5 || Obj(s, OBJ_DX) != 0 || Obj(s, OBJ_DY) != 0);
}

TEST_F(PlayTest, MummiesHomeInOnAStandingHero) {
  Build({
      "#########",
      "#.......#",
      "#.#.#.#.#",
      "#.......#",
      "#.#.#.#.#",
      "#.......#",
      "#.#.#.#.#",
      "#.......#",
      "####E####",
  });
  PutHero(1, 1);
  // A fixed seed makes any random choice of the mummy repeat from run to run. 3000 updates is only
  // a guard.
  zo_random_Seed = 99;
  AddMummy(7, 7, 0);
  int updates = 0;
  while (Plr(PLR_LIVES) == 3 && updates < 3000) {
    Play();
    ++updates;
  }
  EXPECT_EQ(Plr(PLR_LIVES), 2);
}

TEST_F(PlayTest, MummyOnTheOpenExitStaysInsideTheField) {
  Build(OPEN_ROOM);
  PutHero(1, 1);
  Plr(PLR_KEY_TAKEN) = 1;
  const int s = AddMummy(4, 8, 0);
  // Direction 2 points down, out of the field through the open exit. No position plus offset may
  // pass row 8.
  Obj(s, OBJ_DIR) = 2;
  for (int n = 0; n < 300; ++n) {
    Play();
    ASSERT_LE(Obj(s, OBJ_Y) + Obj(s, OBJ_DY), 8.0f);
  }
}

// --- Distance field ------------------------------------------------------------------------------

TEST_F(PlayTest, DistanceFieldGrowsFourLayersAnUpdateUpTo41) {
  // A 25x25 field: border walls, pillars at even (x, y) where x * y is a multiple of 3, rubble at
  // x = 13 for y = 3..21, and the exit at (12, 24).
  std::vector<std::string> rows(25, std::string(25, '.'));
  for (int i = 0; i < 25; ++i) rows[0][i] = rows[24][i] = rows[i][0] = rows[i][24] = '#';
  for (int x = 2; x < 24; x += 2)
    for (int y = 2; y < 24; y += 2) rows[y][x] = (x * y) % 3 == 0 ? '#' : '.';
  for (int y = 3; y < 22; ++y) rows[y][13] = '%';
  rows[24][12] = 'E';
  Build(rows);
  PutHero(3, 1);

  // Breadth-first distances through the cells that are not solid.
  std::vector<std::vector<int>> bfs(25, std::vector<int>(25, 0));
  std::deque<std::pair<int, int>> queue{{3, 1}};
  bfs[3][1] = 1;
  while (!queue.empty()) {
    const auto [x, y] = queue.front();
    queue.pop_front();
    const int around[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
    for (const auto& n : around) {
      const int nx = n[0], ny = n[1];
      // Only inner cells 1..23 are searched, and p_isSolid decides passability, so rubble and
      // pillars block as in the game.
      if (nx < 1 || ny < 1 || nx > 23 || ny > 23 || bfs[nx][ny] != 0 || game->p_isSolid(nx, ny)) continue;
      bfs[nx][ny] = bfs[x][y] + 1;
      queue.push_back({nx, ny});
    }
  }

  for (int k = 1; k <= 10; ++k) {
    Play();
    // Build leaves the phase at 9, so the first update brings it to 0 and each later one adds one.
    EXPECT_EQ(Plr(PLR_TRACK_PHASE), k - 1);
    const int reached = 4 * k + 1;  // layers 2..5 in the first update, 4 more in each next
    for (int x = 1; x < 24; ++x) {
      for (int y = 1; y < 24; ++y) {
        if (game->p_isSolid(x, y)) continue;
        // Cells beyond the layers reached so far must still read 0.
        const int want = bfs[x][y] <= reached ? bfs[x][y] : 0;
        ASSERT_EQ(Cell(x, y, GRID_DIST), want) << x << "," << y << " after " << k << " updates";
      }
    }
  }
}

// --- Probes --------------------------------------------------------------------------------------

TEST_F(PlayTest, SolidityByCellTypeAndClampedProbes) {
  Build(OPEN_ROOM);
  struct Case {
    float type, sink, key;
    int solid;
  };
  // The exit is solid until the key is taken, an opened block until its sink depth reaches 8, and
  // an unknown type 99 is solid.
  const Case cases[] = {
      {CELL_FLOOR, 0, 0, 0},
      {CELL_RUBBLE, 0, 0, 1},
      {CELL_WALL, 0, 0, 1},
      {CELL_EXIT, 0, 0, 1},
      {CELL_EXIT, 0, 1, 0},
      {CELL_BLOCK, 0, 0, 1},
      {99, 0, 0, 1},
      {CELL_OPENED + CELL_BLOCK, 7.9f, 0, 1},
      {CELL_OPENED + CELL_BLOCK, 8, 0, 0},
      {1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Cell(3, 3, GRID_TYPE) = c.type;
    Cell(3, 3, GRID_SINK) = c.sink;
    Plr(PLR_KEY_TAKEN) = c.key;
    EXPECT_EQ(game->p_isSolid(3, 3), c.solid) << "type " << c.type << " sink " << c.sink;
  }
  Plr(PLR_KEY_TAKEN) = 1;
  // Row 9 is outside the field and is clamped onto row 8, the exit, which is open here with the
  // key taken.
  EXPECT_EQ(game->p_isSolid(4, 9), 0) << "below the open exit is the exit itself";
  EXPECT_EQ(game->p_isSolid(-5, 3), 1);
  // At the exit (4, 8) the walls at x = 3 and x = 5 block the sides, and (4, 7) above is floor.
  game->p_Can(4, 8);
  EXPECT_EQ(game->m_canLeft, 0);
  EXPECT_EQ(game->m_canRight, 0);
  EXPECT_EQ(game->m_canUp, 1);
}

}  // namespace

namespace {

// --- The rules hint ------------------------------------------------------------------------------

class RulesHintTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    Build(OPEN_ROOM);
    Plr(PLR_HERO_X) = 1;
    Plr(PLR_HERO_Y) = 1;
    // AWAIT_KEYS_UP makes the hint wait until every control is up before a press counts.
    Plr(PLR_AWAIT_FIRST_KEY) = AWAIT_KEYS_UP;
    // The hint's glyphs are drawn from KESH_IMG_FONT. TearDown clears the font so other tests draw
    // no text.
    zo_kesh_KESH_Font = KESH_IMG_FONT;
    zo_kesh_KESH_Set[SET_GAMES_PLAYED] = 0;
  }
  void TearDown() override { zo_kesh_KESH_Font = 0; }
  // The update drew the hint: its band across the screen, then text on it.
  bool HintShown() {
    // Runs one update, then looks for a rectangle whose third coordinate equals the screen width,
    // followed by a font image. Text before the band does not count.
    Play();
    bool band = false;
    for (int r = 0; r < zo_kesh_Sprtup; ++r) {
      const float* rec = &zo_kesh_KESH_Draw[r * KESH_RECORD_SIZE];
      if (rec[KESH_REC_CODE] == KESH_CMD_RECT && rec[KESH_REC_X + 2] == zo_kesh_jscrw) band = true;
      if (band && rec[KESH_REC_CODE] == KESH_CMD_IMAGE && rec[KESH_REC_SLOT] == KESH_IMG_FONT) return true;
    }
    return false;
  }
};

TEST_F(RulesHintTest, ShowsUntilTheFirstKeyPressInAPlayersFirstThreeGames) {
  const struct {
    int gamesPlayed;
    bool shown;
  } cases[] = {{0, true}, {2, true}, {3, false}, {40, false}};
  for (const auto& c : cases) {
    zo_kesh_KESH_Set[SET_GAMES_PLAYED] = c.gamesPlayed;
    EXPECT_EQ(HintShown(), c.shown) << c.gamesPlayed << " games played";
    EXPECT_EQ(HintShown(), c.shown) << "still waiting";
  }
  zo_kesh_KESH_Set[SET_GAMES_PLAYED] = 0;
  for (int channel : {CTRL_RIGHT, CTRL_BOMB}) {
    Plr(PLR_AWAIT_FIRST_KEY) = AWAIT_KEYS_UP;
    Hold(channel);
    // While the hint waits for the keys to be up, a held key only ends that wait. The press after
    // the release hides the hint.
    EXPECT_TRUE(HintShown()) << "a key held from the menu is not the first press";
    ReleaseAll();
    EXPECT_TRUE(HintShown());
    Hold(channel);
    EXPECT_FALSE(HintShown()) << "channel " << channel;
    ReleaseAll();
    // Once hidden, the hint stays hidden even with no key down.
    EXPECT_FALSE(HintShown()) << "gone for the rest of the level";
  }
  // Every new level waits for its first key press again.
  game->p_NewLevel();
  EXPECT_TRUE(HintShown());
}

// A newcomer may read the hint for as long as they like: the started game
// holds still under it (no mummy, marker, bomb or other clock moves, no
// random number is drawn, no lantern is lost), and from the first key on it
// plays exactly as the same level plays in a later game, which never holds.
TEST_F(RulesHintTest, HoldsAStartedGameStillUntilTheFirstKey) {
  struct Tables {
    std::vector<float> grid, obj, plr;
    int seed;
    // A copy of every float in the array, compared element by element by operator==.
    static std::vector<float> Of(const Array<float>& a) { return std::vector<float>(a.Data(), a.Data() + a.Length()); }
    // Copies back into the array's own storage, whose length must match the snapshot's.
    static void Restore(const std::vector<float>& from, Array<float>& a) {
      std::copy(from.begin(), from.end(), a.Data());
    }
    static Tables Now() { return {Of(zo_kesh_grid), Of(zo_kesh_obj), Of(zo_kesh_plr), zo_random_Seed}; }
    void Restore() const {
      Restore(grid, zo_kesh_grid);
      Restore(obj, zo_kesh_obj);
      Restore(plr, zo_kesh_plr);
      zo_random_Seed = seed;
    }
    bool operator==(const Tables& o) const { return grid == o.grid && obj == o.obj && plr == o.plr && seed == o.seed; }
  };
  // p_GotoGame starts a real level; it must contain at least one mummy, so standing still is a
  // real test.
  game->p_GotoGame();
  ASSERT_GT(MummyCount(), 0);
  // A bomb burning from the level before (the skip key keeps it) and a lit marker.
  Plr(PLR_BOMB_TIMER) = 60;
  // The field is scanned to its last index inclusive. Only markers on open floor are lit.
  for (int x = 0; x <= Plr(PLR_GRID_W); ++x)
    for (int y = 0; y <= Plr(PLR_GRID_H); ++y)
      if (Cell(x, y, GRID_MARKER) >= MARKER_BASE && Type(x, y) == CELL_FLOOR) Cell(x, y, GRID_LIT) = 200;
  EXPECT_TRUE(HintShown());  // with no key down it waits for the next press
  const Tables start = Tables::Now();

  constexpr int A_MINUTE = 60 * 60;
  // 3600 updates is one minute at 60 updates per second. Grid, objects, player record and random
  // seed must come out unchanged.
  Play(A_MINUTE);
  EXPECT_TRUE(Tables::Now() == start) << "the level moved under the hint";
  EXPECT_EQ(Plr(PLR_LIVES), 3);
  EXPECT_TRUE(HintShown());
  const BoardView board = zo_game_BoardView();
  bool heroShown = false;
  for (int r = 0; r < zo_kesh_Sprtup; ++r) {
    const float* rec = &zo_kesh_KESH_Draw[r * KESH_RECORD_SIZE];
    // The hero's image must appear at the screen x the board view gives for his cell, not only
    // somewhere on screen.
    heroShown = heroShown || (rec[KESH_REC_CODE] == KESH_CMD_IMAGE && rec[KESH_REC_SLOT] == IMG_HERO &&
                              rec[KESH_REC_X] == board.X(Plr(PLR_HERO_X)));
  }
  EXPECT_TRUE(heroShown) << "Lou is drawn where he stands";

  constexpr int PLAYED = 400;
  Hold(CTRL_RIGHT);
  EXPECT_FALSE(HintShown()) << "the first key";
  // The key update plus 399 more makes PLAYED updates from the first key.
  Play(PLAYED - 1);
  const Tables afterHint = Tables::Now();

  // The same start is replayed without waiting and with RULES_HINT_GAMES games played, so the hint
  // never holds. The same PLAYED updates must give identical tables.
  start.Restore();
  Plr(PLR_AWAIT_FIRST_KEY) = 0;
  zo_kesh_KESH_Set[SET_GAMES_PLAYED] = RULES_HINT_GAMES;
  Play(PLAYED);
  const Tables later = Tables::Now();
  EXPECT_TRUE(afterHint == later) << "the game after the hint plays differently";
  EXPECT_FALSE(later == start) << "nothing moved once it was played";
}

TEST_F(RulesHintTest, ShowingItAllocatesNothing) {
  if (!heap_counter_enabled()) GTEST_SKIP() << "heap blocks are counted only without a sanitizer";
  ASSERT_TRUE(HintShown());
  const long before = heap_blocks();
  // Twenty more updates with the hint up must leave the count of live heap blocks where it was.
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(HintShown());
  EXPECT_EQ(heap_blocks(), before);
}

// The hint reads at its own size across a 4:3 screen, in whole lines, and
// on the narrowest screen the window allows, in pieces on lines of their own.
TEST_F(RulesHintTest, FitsAcrossEveryScreenWidth) {
  zo_kesh_KESH_Set[SET_GAMES_PLAYED] = 0;
  const struct {
    int w, h, lines;
    float scale;
  } screens[] = {{800, 600, RULES_HINT_LINE_COUNT, RULES_HINT_SCALE}, {266, 800, RULES_HINT_PIECE_COUNT, 0.3f}};
  for (const auto& screen : screens) {
    SCOPED_TRACE(std::to_string(screen.w) + "x" + std::to_string(screen.h));
    zo_kesh_jscrw = screen.w;
    zo_kesh_jscrh = screen.h;
    ASSERT_TRUE(HintShown());
    std::set<float> lineYs;
    int offScreen = 0;
    for (int r = 0; r < zo_kesh_Sprtup; ++r) {
      const float* rec = &zo_kesh_KESH_Draw[r * KESH_RECORD_SIZE];
      // Only font images with green 240, the hint's text, are counted. Each distinct y is one
      // line.
      if (rec[KESH_REC_CODE] != KESH_CMD_IMAGE || rec[KESH_REC_SLOT] != KESH_IMG_FONT || rec[DS_GREEN] != 240) continue;
      const float x = rec[KESH_REC_X], scale = rec[DS_SCALE_X];
      lineYs.insert(rec[KESH_REC_Y]);
      EXPECT_GE(scale, screen.scale - 0.001f);
      // A glyph's ink reaches about 6 units either side of its centre.
      offScreen += x - 6 * scale < 0 || x + 6 * scale > screen.w;
    }
    EXPECT_EQ(static_cast<int>(lineYs.size()), screen.lines);
    EXPECT_EQ(offScreen, 0) << "the hint leaves the screen";
  }
}

// The hint states the marker time the rules use.
TEST(RulesHintText, TellsTheMarkerTimeOfTheRules) {
  // Adding 30 before dividing by 60 rounds to the nearest second: 170 updates give (170 + 30) / 60
  // = 3.
  const int seconds = (MARKER_LIT_UPDATES + 30) / 60;  // rounded to the nearest second
  EXPECT_NE(std::string(RULES_HINT_PIECES[0][1]).find("within " + std::to_string(seconds) + " s"), std::string::npos);
}

// --- Every window shape plays --------------------------------------------------------------------

// The virtual screens of the window's extreme allowed shapes (4:1 and 1:3),
// the first window (4:3) and a fullscreen 16:9 desktop.
struct Screen {
  const char* name;
  int w, h;
};
// Each shape is given as its virtual screen size in units.
const Screen SCREENS[] = {{"4:1", 800, 200}, {"1:3", 266, 800}, {"4:3", 800, 600}, {"16:9", 800, 450}};

class BoardShapeTest : public GameTest {
 protected:
  static void UseScreen(const Screen& s) {
    zo_kesh_jscrw = s.w;
    zo_kesh_jscrh = s.h;
  }
  // Every cell's centre, drawn by one update, keeps the margin from the
  // screen's edges, and the cells inside the wall ring show whole.
  void ExpectWholeFieldOnScreen() {
    const int w = static_cast<int>(Plr(PLR_GRID_W)), h = static_cast<int>(Plr(PLR_GRID_H));
    Play();
    const BoardView board = zo_game_BoardView();
    // The margin is lowered by 0.01 so a centre placed exactly on it is not failed by float
    // rounding.
    const float m = BOARD_BOTTOM_MARGIN - 0.01f;
    // Half a cell in screen units at the view's scale, used to test that inner cells show whole.
    const float halfW = CELL_W * board.scale / 2, halfH = CELL_H * board.scale / 2;
    for (int x = 0; x <= w; ++x) {
      for (int y = 0; y <= h; ++y) {
        const float cx = board.X(static_cast<float>(x)), cy = board.Y(static_cast<float>(y));
        ASSERT_TRUE(cx >= m && cx <= zo_kesh_jscrw - m && cy >= m && cy <= zo_kesh_jscrh - m)
            << "cell " << x << "," << y << " at " << cx << "," << cy;
        // Cells of the outer ring need only their centre inside the margin. Every inner cell must
        // lie entirely on the screen.
        if (x == 0 || y == 0 || x == w || y == h) continue;
        ASSERT_TRUE(cx - halfW >= 0 && cx + halfW <= zo_kesh_jscrw && cy - halfH >= 0 && cy + halfH <= zo_kesh_jscrh)
            << "cell " << x << "," << y << " is cut";
      }
    }
    // What the update drew: one floor-sheet tile per cell, all where the view says.
    int tiles = 0;
    for (int r = 0; r < zo_kesh_Sprtup; ++r) {
      const float* rec = &zo_kesh_KESH_Draw[r * KESH_RECORD_SIZE];
      if (rec[KESH_REC_CODE] != KESH_CMD_IMAGE || rec[KESH_REC_SLOT] != IMG_FLOOR) continue;
      ++tiles;
      EXPECT_TRUE(rec[KESH_REC_X] >= m && rec[KESH_REC_X] <= zo_kesh_jscrw - m) << rec[KESH_REC_X];
      EXPECT_TRUE(rec[KESH_REC_Y] >= m && rec[KESH_REC_Y] <= zo_kesh_jscrh - m) << rec[KESH_REC_Y];
      EXPECT_FLOAT_EQ(rec[DS_SCALE_X], board.scale);
    }
    // One floor tile per cell, border included: a 24x16 field with last indices W = 24 and H = 16
    // draws 25 * 17 tiles.
    EXPECT_EQ(tiles, (w + 1) * (h + 1));
    // The player record holds the screen position of cell (1, 1), which must match the board view.
    EXPECT_FLOAT_EQ(Plr(PLR_DRAW_X), board.X(1));
    EXPECT_FLOAT_EQ(Plr(PLR_DRAW_Y), board.Y(1));
  }
};

// A level generated on each shape, then shown on each shape (a resize or F11
// during the level): the whole field stays on screen.
TEST_F(BoardShapeTest, EveryCellIsOnScreenWhateverShapeTheLevelStartedAndGoesOnIn) {
  for (const Screen& made : SCREENS) {
    for (const Screen& shown : SCREENS) {
      SCOPED_TRACE(testing::Message() << "made on " << made.name << ", shown on " << shown.name);
      UseScreen(made);
      host->clock = 4242;
      game->p_NewLevel();
      UseScreen(shown);
      ExpectWholeFieldOnScreen();
      // After the first fatal failure the remaining pairs of the 16 are skipped, so one fault does
      // not report sixteen times.
      if (HasFatalFailure()) return;
    }
  }
}

// On the shape it was made for, the field is drawn at full size with the
// bottom row's centre just above the bottom.
TEST_F(BoardShapeTest, AFieldOnItsOwnScreenIsDrawnAtFullSize) {
  const struct {
    Screen screen;
    float ox, oy;
  } cases[] = {{SCREENS[2], 16, 16}, {SCREENS[3], 16, 10}};
  for (const auto& c : cases) {
    UseScreen(c.screen);
    game->p_NewLevel();
    const BoardView board = zo_game_BoardView();
    EXPECT_EQ(board.scale, 1) << c.screen.name;
    EXPECT_EQ(board.ox, c.ox) << c.screen.name;
    EXPECT_EQ(board.oy, c.oy) << c.screen.name;
  }
}

}  // namespace
