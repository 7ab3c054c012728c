// The flat tables, the particle ring with each kind's motion and drawing,
// awards, free object records and the star field.
#include <cmath>

#include "runtime/containers.h"
#include "tests/kesh/core_fixture.h"

namespace keshtest {
namespace {

// Tests of the flat float tables (grid, players, objects, particles, stars) and of the functions
// that reset, fill and scan them. Part reads or writes one particle field at PART_STRIDE * slot +
// column, and Step empties the drawing list and then runs one particle update, so afterwards
// Sprtup counts only what that update drew and At(i) reads it. Each throw fills the next ring
// slot, KESH_Partto, which tests read back; on a fresh fixture the first throw lands in slot 1.
// Random looks come from zo_random_Seed, so fixing the seed repeats a throw exactly.
class TablesTest : public CoreTest {
 protected:
  // Returns a reference so that tests can also set fields, as Part(17, PART_ANGLE) = 350 does.
  static float& Part(int slot, int column) { return zo_kesh_part[PART_STRIDE * slot + column]; }
  // One update's particle step, the list emptied first.
  static void Step() {
    zo_kesh_Sprtup = 0;
    zo_kesh_DoParticles();
  }
};

TEST_F(TablesTest, ResetsClearTheirRanges) {
  struct Case {
    Array<float>* table;
    int (*reset)();
    int cleared;
  };
  // Each reset clears only a leading range; where the table is longer, the element just past the
  // range must keep its 1.
  const Case cases[] = {
      {&zo_kesh_grid, zo_kesh_ResetGrid, 5000000},
      {&zo_kesh_plr, zo_kesh_ResetPlrs, 1024},
      {&zo_kesh_obj, zo_kesh_ResetObjs, 5100},
      {&zo_kesh_part, zo_kesh_ResetParticles, 2501},
  };
  for (const Case& c : cases) {
    Array<float>& t = *c.table;
    // Every element is set to 1 first, so a 0 can only come from the reset.
    for (int i = 0; i < t.Length(); ++i) t[i] = 1;
    c.reset();
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[c.cleared - 1], 0);
    if (c.cleared < t.Length()) {
      EXPECT_EQ(t[c.cleared], 1);
      EXPECT_EQ(t[t.Length() - 1], 1);
    }
  }
}

TEST_F(TablesTest, ParticlesFormARingOf250) {
  // After throw i KESH_Partto is i % 250: throws 1..249 take slots 1..249, the 250th takes slot 0
  // and the 251st overwrites slot 1, so slot 250 is never used.
  for (int i = 1; i <= 251; ++i) {
    zo_kesh_ThrowParticle(static_cast<float>(i), 0, 4, 1, 0, 0);
    const int expected = i % 250;
    EXPECT_EQ(zo_kesh_KESH_Partto, expected) << "throw " << i;
  }
  EXPECT_EQ(Part(1, PART_X), 251);  // the oldest, slot 1, replaced
  EXPECT_EQ(Part(0, PART_X), 250);
  EXPECT_EQ(Part(250, PART_KIND), 0);  // never given out
}

// A throw's random looks (turn, spin, sheet frame; a bouncer's floor line)
// stay in their ranges, and the same seed throws the same particle.
TEST_F(TablesTest, ThrowSetsVelocityAndRandomLooksInTheirRanges) {
  // A fixed seed so that the repeat throw at the end draws the same looks.
  zo_random_Seed = 1234;
  zo_kesh_ThrowParticle(10, 100, PART_DEBRIS, INK_CYAN, 90, 3);
  // Angle 90 at speed 3 gives dx 3 and dy 0; each throw starts at life 1.
  EXPECT_FLOAT_EQ(Part(1, PART_DX), 3);
  EXPECT_NEAR(Part(1, PART_DY), 0, 1e-6);
  EXPECT_EQ(Part(1, PART_LIFE), 1);
  EXPECT_EQ(Part(1, PART_COLOUR), INK_CYAN);

  // Angle 0 throws upward; a bouncer's floor line is its y give or take 16.
  zo_kesh_ThrowParticle(10, 100, PART_BOUNCER, INK_CYAN, 0, 2);
  EXPECT_NEAR(Part(2, PART_DX), 0, 1e-6);
  EXPECT_FLOAT_EQ(Part(2, PART_DY), -2);
  EXPECT_GE(Part(2, PART_AUX), 100 - 16);
  EXPECT_LT(Part(2, PART_AUX), 100 + 16);

  // Over 200 throws the turn stays in 0..360, the spin in -3..3 and the sheet frame is a whole
  // number 0..15.
  for (int n = 0; n < 200; ++n) {
    zo_kesh_ThrowParticle(10, 100, PART_SHAPE, INK_RED, 0, 0);
    const int slot = zo_kesh_KESH_Partto;
    EXPECT_GE(Part(slot, PART_ANGLE), 0);
    EXPECT_LT(Part(slot, PART_ANGLE), 360);
    EXPECT_GE(Part(slot, PART_SPIN), -3);
    EXPECT_LT(Part(slot, PART_SPIN), 3);
    EXPECT_EQ(Part(slot, PART_AUX), std::floor(Part(slot, PART_AUX)));
    EXPECT_GE(Part(slot, PART_AUX), 0);
    EXPECT_LE(Part(slot, PART_AUX), 15);
  }

  zo_random_Seed = 1234;
  zo_kesh_ThrowParticle(10, 100, PART_DEBRIS, INK_CYAN, 90, 3);
  const int again = zo_kesh_KESH_Partto;
  for (int column : {PART_ANGLE, PART_SPIN, PART_AUX}) EXPECT_EQ(Part(again, column), Part(1, column));
}

TEST_F(TablesTest, GimmeAwardsPointsAndShowsANumber) {
  // KESH_NO_NUMBER awards the points and counts an award without throwing a particle. Player 1 is
  // row 0, and player 3 below is row 2.
  zo_kesh_Gimme(25, KESH_NO_NUMBER, 0, 1);
  EXPECT_EQ(zo_kesh_plr[PLR_SCORE], 25);
  EXPECT_EQ(zo_kesh_plr[PLR_AWARDS], 1);
  EXPECT_EQ(zo_kesh_KESH_Partto, 0);

  zo_kesh_Gimme(50, 300, 200, 3);
  EXPECT_EQ(zo_kesh_plr[2 * PLR_STRIDE + PLR_SCORE], 50);
  EXPECT_EQ(Part(1, PART_KIND), PART_NUMBER);
  // The number particle keeps the points in AUX and the player as its colour.
  EXPECT_EQ(Part(1, PART_AUX), 50);
  EXPECT_EQ(Part(1, PART_COLOUR), 3);
  EXPECT_EQ(Part(1, PART_LIFE), 1);

  zo_kesh_Gimme(10, 300, 200, 8);  // no such player: only the number
  zo_kesh_Gimme(10, 300, 200, 0);
  // Players 8 and 0 get no points, yet each still throws a number, so the ring reaches slot 3. The
  // table total shows the only changes are players 1 and 3.
  EXPECT_EQ(zo_kesh_KESH_Partto, 3);
  float total = 0;
  for (int i = 0; i < KESH_PLR_LENGTH; ++i) total += zo_kesh_plr[i];
  EXPECT_EQ(total, 25 + 1 + 50 + 1);
}

TEST_F(TablesTest, NumbersRiseAtMost035AndFadeAfter50Updates) {
  UseFont();
  zo_kesh_Gimme(7, 400, 300, 0);
  float lastY = 300;
  int updates = 0;
  // Capped at 100 updates so that a number never freed cannot hang the test.
  while (Part(1, PART_KIND) != 0 && updates < 100) {
    Step();
    ++updates;
    // Each update may lift the number at most 0.35; dy settles at -0.35 and the particle is freed
    // after 49 to 51 updates.
    EXPECT_GE(Part(1, PART_Y) - lastY, -0.35f - 1e-5f);
    lastY = Part(1, PART_Y);
  }
  EXPECT_GE(updates, 49);
  EXPECT_LE(updates, 51);
  EXPECT_FLOAT_EQ(Part(1, PART_DY), -0.35f);
}

TEST_F(TablesTest, NumberIsDrawnCentredWithTheFont) {
  UseFont();
  zo_kesh_Gimme(25, 400, 300, 0);
  Step();
  // Reset, two digits, reset: the digits are centred on the position.
  ASSERT_EQ(zo_kesh_Sprtup, 2);
  EXPECT_EQ(At(0).frame, '2' - 32);
  EXPECT_EQ(At(1).frame, '5' - 32);
  EXPECT_FLOAT_EQ(At(0).raw[DS_SCALE_X], 0.3f);
  // Traced: the first advance int(24 * 0.3) = 7 plus 22 * 0.3 = 6.6 gives 13.6, truncated to 13,
  // so the first digit is drawn at 400 - 6.5 + 7.2 = 400.7.
  const float w = static_cast<float>(static_cast<int>(static_cast<int>(24 * 0.3f) + 22 * 0.3f));
  EXPECT_NEAR(At(0).x, 400 - w / 2 + 24 * 0.3f, 1e-3);
  EXPECT_NEAR(At(0).y, 300, 1e-3);

  // With no font loaded the number is not drawn.
  zo_kesh_KESH_Font = 0;
  Step();
  EXPECT_EQ(zo_kesh_Sprtup, 0);
}

TEST_F(TablesTest, BouncersBounceOnTheirFloorLine) {
  // A taller screen keeps the falling particle from being freed at the bottom.
  zo_kesh_jscrh = 2000;  // keep it on screen while it falls
  // Kind 3 at angle 180 falls, and its floor line lies within 100 give or take 16.
  zo_kesh_ThrowParticle(100, 100, 3, 1, 180, 0.5f);
  const float floor = Part(1, PART_AUX);
  ASSERT_GE(floor, 84);
  ASSERT_LE(floor, 116);
  int bounces = 0;
  for (int i = 0; i < 49 && Part(1, PART_KIND) != 0; ++i) {
    Step();
    if (Part(1, PART_Y) > floor) {
      ++bounces;
      // Below its floor line a bouncer is thrown back up at a dy between -4 and -2.5.
      EXPECT_LE(Part(1, PART_DY), -2.5f);
      EXPECT_GE(Part(1, PART_DY), -4.0f);
    }
  }
  EXPECT_GE(bounces, 2);
}

TEST_F(TablesTest, EachKindMovesFadesAndDrawsAsItsTable) {
  struct Case {
    int kind;
    int image;
    float scale;  // after the first update
    float life;   // after the first update
  };
  // Each row gives the kind's image slot and its scale and life after one update.
  const Case cases[] = {
      {1, 72, 1, 0.98f},     {11, 72, 1, 0.99f},    {2, 70, 0.3f, 0.98f}, {3, 70, 0.3f, 0.98f},
      {4, 71, 0.3f, 0.985f}, {5, 71, 0.5f, 0.985f}, {7, 70, 1, 0.98f},
  };
  for (const Case& c : cases) {
    zo_kesh_ResetParticles();
    // The next throw then takes slot 17.
    zo_kesh_KESH_Partto = 16;  // the next slot is 17: frame 1
    zo_kesh_ThrowParticle(400, 300, c.kind, 2, 45, 1);
    // Angle 350 plus spin 20 wraps to the rotation 10 checked below.
    Part(17, PART_ANGLE) = 350;
    Part(17, PART_SPIN) = 20;
    Step();
    ASSERT_EQ(zo_kesh_Sprtup, 1) << "kind " << c.kind;
    const Command cmd = At(0);
    EXPECT_EQ(cmd.code, KESH_CMD_IMAGE);
    EXPECT_EQ(cmd.slot, c.image) << "kind " << c.kind;
    EXPECT_EQ(cmd.frame, 0) << "no frame count loaded: frame 17 mod 16 reduced to 0";
    EXPECT_FLOAT_EQ(cmd.raw[DS_SCALE_X], c.scale) << "kind " << c.kind;
    EXPECT_FLOAT_EQ(cmd.raw[DS_ALPHA], 1);
    EXPECT_FLOAT_EQ(cmd.raw[DS_ROTATION], 10);
    EXPECT_FLOAT_EQ(cmd.raw[DS_RED], 255);  // orange
    EXPECT_FLOAT_EQ(cmd.raw[DS_GREEN], 127.5f);
    // Angle 45 at speed 1 moves x by sin 45, about 0.7071, in one update.
    EXPECT_NEAR(cmd.x, 400 + 0.7071068f, 1e-4) << "kind " << c.kind;
    EXPECT_FLOAT_EQ(Part(17, PART_LIFE), c.life) << "kind " << c.kind;
  }
  // Frames follow the slot once the sheet's frame count is known.
  zo_kesh_KESH_ImgD[71] = 16;
  zo_kesh_ResetParticles();
  zo_kesh_ThrowParticle(400, 300, 4, 2, 0, 0);
  Step();
  EXPECT_EQ(At(0).frame, zo_kesh_KESH_Partto % 16);
}

// Smoke rises at a random 0.025 to 0.1 units per update and sways sideways
// with the clock.
TEST_F(TablesTest, SmokeRisesAndDrifts) {
  zo_kesh_ThrowParticle(400, 300, PART_SMOKE, INK_ORANGE, 0, 0);
  host->clock = 24 * 24 * 10;  // t / 24 = 10
  Step();
  EXPECT_LE(Part(1, PART_DY), -0.025f);
  EXPECT_GE(Part(1, PART_DY), -0.1f);
  // The sway is added straight to x, so dx stays 0.
  EXPECT_FLOAT_EQ(Part(1, PART_DX), 0);
  EXPECT_NEAR(Part(1, PART_X), 400 + zo_math_Sin(10 + 35) * 0.3f, 1e-4);
}

TEST_F(TablesTest, ParticlesLeavingTheScreenAreFreed) {
  // x -127 moved 2 to the left passes -128 and is freed while its life is still above 0.
  zo_kesh_ThrowParticle(-127, 300, 4, 1, 270, 2);  // moves left by 2 per update
  Step();
  EXPECT_EQ(Part(1, PART_KIND), 0);
  EXPECT_GT(Part(1, PART_LIFE), 0);
  zo_kesh_scrx = 100;
  // 1027 minus the camera's 100 is 927, inside the right margin, so the particle is kept.
  zo_kesh_ThrowParticle(100 + 927, 300, 4, 1, 0, 0);
  Step();
  EXPECT_EQ(Part(2, PART_KIND), 4) << "the camera is subtracted before the test";
}

TEST_F(TablesTest, FreeObjFindsTheFirstFreeRecord) {
  struct Case {
    int used;  // records 0 .. used-1 in use
    int count, stride;
    int expected;
  };
  // With records 0 and 1 in use the first case returns 20. A count of -1, or every record within
  // count in use, gives -1.
  const Case cases[] = {
      {2, 50, 10, 20},      {51, 50, 10, -1}, {0, 50, 10, 0},
      {0, -1, 10, -1},      {3, 50, 20, 20},  // stride 20 reads records 0, 2: result counts in tens
      {1024, 2000, 10, -1},                   // the scan stops at the end of the table
  };
  for (const Case& c : cases) {
    for (int i = 0; i < zo_kesh_obj.Length(); ++i) zo_kesh_obj[i] = 0;
    for (int i = 0; i < c.used; ++i) zo_kesh_obj[OBJ_STRIDE * i + OBJ_USED] = 1;
    EXPECT_EQ(zo_kesh_FreeObj(c.count, c.stride), c.expected) << c.used << " used, count " << c.count;
  }
}

TEST_F(TablesTest, StarsAreSeededFromTheClock) {
  host->clock = 777;
  // The clock is stored as the seed, and stars lie on the 800x600 screen within a 128 margin,
  // scale 0.25..0.9, spin -2..2, frame 0..15.
  zo_kesh_ResetStars();
  EXPECT_EQ(zo_kesh_KESH_Seed, 777);
  for (int i = 0; i < KESH_STARS; ++i) {
    const float* s = zo_kesh_astar.Data() + STAR_STRIDE * i;
    EXPECT_GE(s[STAR_FRAME], 0);
    EXPECT_LE(s[STAR_FRAME], 15);
    EXPECT_GE(s[STAR_X], -128);
    EXPECT_LE(s[STAR_X], 800 + 128);
    EXPECT_GE(s[STAR_Y], -128);
    EXPECT_LE(s[STAR_Y], 600 + 128);
    EXPECT_GE(s[STAR_SCALE], 0.25f);
    EXPECT_LE(s[STAR_SCALE], 0.9f);
    EXPECT_GE(s[STAR_SPIN], -2);
    EXPECT_LE(s[STAR_SPIN], 2);
  }
  const float first = zo_kesh_astar[STAR_X];
  zo_kesh_ResetStars();
  EXPECT_EQ(zo_kesh_astar[STAR_X], first);  // the same clock gives the same field
}

TEST_F(TablesTest, FlushGameClearsWhatItIsAsked) {
  zo_kesh_grid[0] = zo_kesh_plr[0] = zo_kesh_obj[0] = 1;
  zo_kesh_ThrowParticle(1, 1, 4, 1, 0, 0);
  zo_kesh_KESH_EndofGame = 40;
  zo_kesh_KESH_EndReason = END_QUIT;
  // With only the middle flag set, players, particles and the end-of-game state are cleared, while
  // the grid and the objects are kept.
  zo_kesh_FlushGame(0, 1, 0);
  EXPECT_EQ(zo_kesh_grid[0], 1);
  EXPECT_EQ(zo_kesh_plr[0], 0);
  EXPECT_EQ(zo_kesh_obj[0], 1);
  EXPECT_EQ(Part(1, PART_KIND), 0);
  EXPECT_EQ(zo_kesh_KESH_EndofGame, 0);
  EXPECT_EQ(zo_kesh_KESH_EndReason, 0);
  // With all three flags set, the grid and the objects are cleared too.
  zo_kesh_FlushGame(1, 1, 1);
  EXPECT_EQ(zo_kesh_grid[0], 0);
  EXPECT_EQ(zo_kesh_obj[0], 0);
}

}  // namespace
}  // namespace keshtest
