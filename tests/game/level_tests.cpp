// The level generator over many clock seeds, three screen shapes and the three
// difficulties: the layout rules every level must keep.
#include <algorithm>
#include <cstdlib>
#include <map>

#include "game_support.h"

namespace {

struct Rect {
  int x0 = 1000, y0 = 1000, x1 = -1, y1 = -1;
  int cells = 0;
};

class LevelTest : public GameTest {
 protected:
  // Generates the next level with the clock at `seed`.
  void Generate(int seed) {
    // The generator takes its seed from the host clock, so setting the clock right before
    // p_NewLevel decides the whole layout; SameClockGivesTheSameLevel relies on this.
    host->clock = seed;
    game->p_NewLevel();
  }

  // Every rule of a freshly generated level.
  void CheckLevel(int w, int h) {
    ASSERT_EQ(Plr(PLR_GRID_W), w);
    ASSERT_EQ(Plr(PLR_GRID_H), h);

    // Start corridor and the hero.
    const int corridor[][2] = {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {1, 2}, {1, 3}, {1, 4}};
    // The start corridor is an L from the hero's corner (1, 1), running four cells along the top
    // row and four cells down the first column, and all of it must be floor.
    for (const auto& c : corridor) EXPECT_EQ(Type(c[0], c[1]), CELL_FLOOR) << c[0] << "," << c[1];
    EXPECT_EQ(Plr(PLR_HERO_X), 1);
    EXPECT_EQ(Plr(PLR_HERO_Y), 1);
    EXPECT_EQ(Plr(PLR_FACING), 2);

    // The border: walls with the exit at (W/2, H).
    for (int x = 0; x <= w; ++x) {
      EXPECT_EQ(Type(x, 0), CELL_WALL);
      // The grid spans 0..w and 0..h inclusive, and the exit sits on the bottom row at x == w / 2;
      // for a 24x24 field that is (12, 24).
      EXPECT_EQ(Type(x, h), x == w / 2 ? CELL_EXIT : CELL_WALL) << x;
    }
    for (int y = 0; y <= h; ++y) {
      EXPECT_EQ(Type(0, y), CELL_WALL);
      EXPECT_EQ(Type(w, y), CELL_WALL);
    }

    // Blocks: full rectangles of 2..4 cells each way, numbered from 0.
    std::map<int, Rect> blocks;
    for (int x = 0; x <= w; ++x) {
      for (int y = 0; y <= h; ++y) {
        const int t = Type(x, y);
        // Cell types from CELL_BLOCK upwards are block cells, and type minus CELL_BLOCK is the
        // block's index.
        if (t < CELL_BLOCK) continue;
        // On an index's first cell, operator[] creates a Rect whose bounds start inverted (x0, y0
        // at 1000, x1, y1 at -1), so the first min/max replaces them with that cell.
        Rect& r = blocks[t - CELL_BLOCK];
        r.x0 = std::min(r.x0, x);
        r.y0 = std::min(r.y0, y);
        r.x1 = std::max(r.x1, x);
        r.y1 = std::max(r.y1, y);
        ++r.cells;
      }
    }
    ASSERT_FALSE(blocks.empty());
    // std::map keys are sorted and distinct, and none is negative here, so a largest key of size -
    // 1 means the indices are exactly 0..n-1 with no gap.
    ASSERT_EQ(blocks.rbegin()->first, static_cast<int>(blocks.size()) - 1);
    for (const auto& [i, r] : blocks) {
      const int bw = r.x1 - r.x0 + 1, bh = r.y1 - r.y0 + 1;
      // A block with a hole or an L shape has fewer cells than its bounding box, so the count must
      // equal the box's area.
      EXPECT_EQ(r.cells, bw * bh) << "block " << i << " is not a rectangle";
      EXPECT_TRUE(bw >= 2 && bw <= 4 && bh >= 2 && bh <= 4) << bw << "x" << bh;
    }
    // Two blocks are at least three cells apart.
    for (const auto& [i, a] : blocks) {
      for (const auto& [j, b] : blocks) {
        if (j <= i) continue;
        // Each gap is the distance between the near edges along one axis and is zero or negative
        // where the boxes overlap on that axis; with a.x1 = 5 and b.x0 = 8, gapX is 3, which
        // leaves two free cells between them.
        const int gapX = std::max(b.x0 - a.x1, a.x0 - b.x1);
        const int gapY = std::max(b.y0 - a.y1, a.y0 - b.y1);
        EXPECT_GE(std::max(gapX, gapY), 3) << "blocks " << i << " and " << j;
      }
    }

    // Four markers per block, one beside each side, never on a wall.
    std::map<int, int> markers;
    for (int x = 0; x <= w; ++x) {
      for (int y = 0; y <= h; ++y) {
        if (Cell(x, y, GRID_MARKER) == 0) continue;
        // A marker's value minus MARKER_BASE names the block it belongs to, and 0 means no marker.
        const int i = static_cast<int>(Cell(x, y, GRID_MARKER)) - MARKER_BASE;
        ++markers[i];
        EXPECT_NE(Type(x, y), CELL_WALL);
        // This is an ASSERT so that CheckLevel stops here before blocks[i] could insert an empty
        // Rect for an unknown index.
        ASSERT_TRUE(blocks.count(i));
        const Rect& r = blocks[i];
        // A side cell is in the column just left or right of the block within its rows, or in the
        // row just above or below it within its columns; diagonal corner cells do not count.
        const bool side = ((x == r.x0 - 1 || x == r.x1 + 1) && y >= r.y0 && y <= r.y1) ||
                          ((y == r.y0 - 1 || y == r.y1 + 1) && x >= r.x0 && x <= r.x1);
        EXPECT_TRUE(side) << "marker of block " << i << " at " << x << "," << y;
      }
    }
    // operator[] yields 0 for a block that has no marker, so such a block fails here too.
    for (const auto& [i, r] : blocks) EXPECT_EQ(markers[i], 4) << "block " << i;

    // The key lies under block 0.
    EXPECT_EQ(Type(static_cast<int>(Plr(PLR_KEY_X)), static_cast<int>(Plr(PLR_KEY_Y))), CELL_BLOCK);
    EXPECT_EQ(Plr(PLR_KEY_TAKEN), 0);

    // Mummies: away from the corner, on floor, waiting.
    for (int s = 0; s < MUMMY_SLOTS; ++s) {
      if (Obj(s, OBJ_USED) == 0) continue;
      const int x = static_cast<int>(Obj(s, OBJ_X)), y = static_cast<int>(Obj(s, OBJ_Y));
      // This checks the squared distance from corner (0, 0): (5, 5) gives 50 and passes, while (4,
      // 5) gives 41 and fails.
      EXPECT_GT(x * x + y * y, 48);
      EXPECT_EQ(Type(x, y), CELL_FLOOR);
      EXPECT_TRUE(x >= 1 && x <= w - 1 && y >= 1 && y <= h - 1);
      EXPECT_GE(Obj(s, OBJ_WAIT), 240);
      EXPECT_LE(Obj(s, OBJ_WAIT), 400);
    }
  }
};

struct Shape {
  int jscrw, jscrh, w, h;
};

// The three screens give fields of 24x24, 24x18 and 14x32, and each is checked under the three
// difficulties with 40 seeds, 360 levels in all.
TEST_F(LevelTest, EveryLevelKeepsTheLayoutRules) {
  const Shape shapes[] = {{800, 600, 24, 24}, {800, 450, 24, 18}, {450, 800, 14, 32}};
  for (const Shape& shape : shapes) {
    zo_kesh_jscrw = shape.jscrw;
    zo_kesh_jscrh = shape.jscrh;
    for (int type = 1; type <= 3; ++type) {
      zo_kesh_KESH_GameType = type;
      Plr(PLR_LEVEL) = 0;
      // The starting rubble chance is 0, 5 and 10 for types 1 to 3, which are the first values
      // RubbleChance... expects.
      Plr(PLR_RUBBLE) = 5.0f * type - 5;
      for (int seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(testing::Message() << shape.jscrw << "x" << shape.jscrh << " type " << type << " seed " << seed);
        // Multiplying the seed by 7919 keeps the clock values far apart.
        Generate(seed * 7919);
        CheckLevel(shape.w, shape.h);
        // A fatal ASSERT inside CheckLevel only returns from CheckLevel, so the test stops here
        // instead of generating more levels after the failure.
        if (HasFatalFailure()) return;
      }
    }
  }
}

TEST_F(LevelTest, MummyCountFollowsLevelAndDifficulty) {
  struct Case {
    int type, level, mummies;
  };
  // n = trunc((level + 1) x difficulty), at most 20, and one more.
  const Case cases[] = {{1, 0, 2},  {2, 0, 3},  {3, 0, 4},   {1, 4, 6},   {2, 4, 11},
                        {3, 5, 19}, {3, 6, 21}, {3, 30, 21}, {1, 19, 21}, {1, 25, 21}};
  // Worked cases: type 2 at level 4 gives trunc(5 x 2) = 10, plus one makes 11; type 3 at level 5
  // gives 18 + 1 = 19; type 3 at level 6 gives 21, capped to 20, plus one makes 21.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " level " << c.level);
    zo_kesh_KESH_GameType = c.type;
    zo_kesh_FlushGame(1, 1, 1);
    Plr(PLR_LEVEL) = static_cast<float>(c.level);
    Generate(4242 + c.level);
    EXPECT_EQ(MummyCount(), c.mummies);
    // Generating a level also advances the level counter by one.
    EXPECT_EQ(Plr(PLR_LEVEL), c.level + 1);
  }
}

TEST_F(LevelTest, RubbleChanceStartsAtZeroOnEasyAndGrowsByDifficulty) {
  struct Case {
    int type;
    float first, step;
  };
  const Case cases[] = {{1, 0, 2}, {2, 5, 4}, {3, 10, 6}};
  for (const Case& c : cases) {
    zo_kesh_KESH_GameType = c.type;
    game->p_GotoGame();
    // For type 2 the chance reads 5 + 4 = 9 after the first level and 13 after the next one.
    EXPECT_EQ(Plr(PLR_RUBBLE), c.first + c.step) << "after the first level";
    if (c.type == 1) {
      // The 0..24 bounds match the default 24x24 field.
      for (int x = 0; x <= 24; ++x)
        for (int y = 0; y <= 24; ++y) EXPECT_NE(Type(x, y), CELL_RUBBLE);
    }
    Generate(77);
    EXPECT_EQ(Plr(PLR_RUBBLE), c.first + 2 * c.step);
  }
}

TEST_F(LevelTest, RubbleAboveOneHundredPercentFillsEveryFreeCell) {
  // A chance above 100 percent puts rubble on every cell the generator leaves free.
  Plr(PLR_RUBBLE) = 101;
  Generate(99);
  int free = 0;
  for (int x = 1; x < 24; ++x) {
    for (int y = 1; y < 24; ++y) {
      // The corridor and the marker cells stay floor, so they are not counted as free.
      const bool corridor = (y == 1 && x <= 4) || (x == 1 && y <= 4);
      if (Type(x, y) == CELL_FLOOR && !corridor && Cell(x, y, GRID_MARKER) == 0) ++free;
    }
  }
  // Only the mummies' cells are cleared again.
  EXPECT_LE(free, MummyCount());
}

TEST_F(LevelTest, SameClockGivesTheSameLevel) {
  // The level and the rubble chance are reset each time, so only the clock differs between calls;
  // the lambda copies the grid's floats up to the offset of cell (0, 25).
  auto generateFresh = [&](int seed) {
    Plr(PLR_LEVEL) = 0;
    Plr(PLR_RUBBLE) = 5;
    Generate(seed);
    return std::vector<float>(zo_kesh_grid.Data(), zo_kesh_grid.Data() + GridCell(0, 25));
  };
  const std::vector<float> first = generateFresh(123456);
  // A clock one step away must already give a different grid.
  EXPECT_NE(generateFresh(123457), first);
  EXPECT_EQ(generateFresh(123456), first);
}

TEST_F(LevelTest, FieldNeverShrinksBelowWhatTheGeneratorNeeds) {
  // Shapes far outside the window limits still give a playable field.
  const Shape shapes[] = {{800, 60, 24, 8}, {100, 800, 8, 32}, {800, 191, 24, 8}};
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(testing::Message() << shape.jscrw << "x" << shape.jscrh);
    zo_kesh_jscrw = shape.jscrw;
    zo_kesh_jscrh = shape.jscrh;
    for (int seed = 1; seed <= 20; ++seed) {
      Generate(seed);
      CheckLevel(shape.w, shape.h);
      if (HasFatalFailure()) return;
    }
  }
  // A width of 800 gives 24 columns, and heights of 600 and 450 give 24 and 18 rows; a width of
  // 255 falls to the FIELD_MIN floor.
  EXPECT_EQ(zo_game_FieldW(800), 24);
  EXPECT_EQ(zo_game_FieldH(600), 24);
  EXPECT_EQ(zo_game_FieldH(450), 18);
  EXPECT_EQ(zo_game_FieldW(255), FIELD_MIN);
}

TEST_F(LevelTest, NewLevelKeepsHeroOffsetsProtectionBombScoreAndLives) {
  Generate(5);
  Plr(PLR_HURT) = 40;
  Plr(PLR_BOMB_TIMER) = 50;
  Plr(PLR_BOMB_X) = 7;
  Plr(PLR_SCORE) = 1234;
  Plr(PLR_LIVES) = 2;
  Plr(PLR_COMPLETE) = 99;
  Generate(6);
  EXPECT_EQ(Plr(PLR_HURT), 40);
  EXPECT_EQ(Plr(PLR_BOMB_TIMER), 50);
  EXPECT_EQ(Plr(PLR_BOMB_X), 7);
  EXPECT_EQ(Plr(PLR_SCORE), 1234);
  EXPECT_EQ(Plr(PLR_LIVES), 2);
  // Completion is reset for the new level, unlike the values above it, and the track phase starts
  // at 9.
  EXPECT_EQ(Plr(PLR_COMPLETE), 0);
  EXPECT_EQ(Plr(PLR_TRACK_PHASE), 9);
}

TEST_F(LevelTest, SpawnMummyUsesTheFirstFreeSlotAndNothingWhenFull) {
  struct Case {
    int type;
    float low, high;
  };
  const Case cases[] = {{1, 0.2f, 0.5f}, {2, 0.4f, 0.7f}, {3, 0.5f, 0.9f}};
  for (const Case& c : cases) {
    zo_kesh_KESH_GameType = c.type;
    // Every level object slot is cleared, which is more than MUMMY_SLOTS, so no slot is busy from
    // an earlier case.
    for (int s = 0; s < LEVEL_OBJ_SLOTS; ++s) Obj(s, OBJ_USED) = 0;
    for (int n = 0; n < MUMMY_SLOTS; ++n) {
      // With all slots free, the n-th spawn takes slot n; its speed lies in the difficulty's range
      // and its direction in 0..3.
      game->p_SpawnMummy(3, 4);
      EXPECT_GE(Obj(n, OBJ_SPEED), c.low);
      EXPECT_LE(Obj(n, OBJ_SPEED), c.high);
      EXPECT_GE(Obj(n, OBJ_DIR), 0);
      EXPECT_LE(Obj(n, OBJ_DIR), 3);
    }
    game->p_SpawnMummy(5, 5);
    EXPECT_EQ(MummyCount(), MUMMY_SLOTS);
    // Once the mummy slots are full, an extra spawn neither adds a mummy nor spills into slot
    // MUMMY_SLOTS.
    EXPECT_EQ(Obj(MUMMY_SLOTS, OBJ_USED), 0);
  }
  // Freeing a slot in the middle shows that the next spawn fills that slot rather than one at the
  // end.
  Obj(17, OBJ_USED) = 0;
  game->p_SpawnMummy(6, 7);
  EXPECT_EQ(Obj(17, OBJ_X), 6);
  EXPECT_EQ(Obj(17, OBJ_Y), 7);
}

}  // namespace
