/*
 * Estimates, for each difficulty, the most points a flawless player could gather in
 * CEILING_PLAY_SECONDS of play. Emptied gives each level's points and least updates, and
 * PlausibleScoreCeiling adds whole levels in order until the next would overrun the time, then
 * rounds up.
 */
#include "server/score_ceiling.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace score_rules;

struct Level {
  double points;
  int updates;
};

// What level `number` (from 1) of a game of `difficulty` holds, and the least
// time it takes to empty it.
Level Emptied(int difficulty, int number) {
  const double pillars = PILLAR_CHANCE * (FIELD_W / 2 - 1) * (FIELD_H / 2 - 1);
  const double pointCells = (FIELD_W - 1) * (FIELD_H - 1) - START_CORRIDOR_CELLS - pillars;
  const int blockCells = BLOCKS_MAX * BLOCK_CELLS_MAX;
  const int rubblePercent = RUBBLE_START_STEP * (difficulty - 1) + RUBBLE_GROWTH * difficulty * (number - 1);
  // The rubble percent is capped at 100, and block cells are left out of the rubble cells.
  const double rubble = std::min(rubblePercent, 100) / 100.0 * (pointCells - blockCells);
  const double released = (blockCells - BLOCK_CELLS_MAX) * std::min(number, RELEASE_TENTHS_MAX) / 10.0;
  const double mummies = std::min(difficulty * number + 1, MUMMIES_PLACED_MAX) + released;
  const double points = RUBBLE_POINTS * rubble + BLOCK_CELL_POINTS * blockCells + MUMMY_POINTS * mummies + LEVEL_POINTS;
  // From (1, 1) to the exit at (W / 2, H), and around every block.
  const int walk = (FIELD_W / 2 - 1 + FIELD_H - 1 + BLOCKS_MAX * MARKER_WALK_CELLS) * UPDATES_PER_CELL;
  // Bombs go one at a time, each taking BOMB_UPDATES, so a level takes the longer of walking and
  // bombing.
  const int bombs = static_cast<int>(std::ceil(rubble / BLAST_CELLS)) * BOMB_UPDATES;
  return {points, std::max(walk, bombs) + BANNER_UPDATES};
}

}  // namespace

int64_t PlausibleScoreCeiling(int difficulty) {
  double score = 0;
  int updates = 0;
  for (int number = 1;; ++number) {
    const Level level = Emptied(difficulty, number);
    // A level that does not fit in the time left is not counted at all.
    if (updates + level.updates > CEILING_PLAY_SECONDS * UPDATES_PER_SECOND) break;
    updates += level.updates;
    score += level.points;
  }
  const auto whole = static_cast<int64_t>(std::ceil(score));
  // Rounds up: 123456 gives (123456 + 9999) / 10000 = 13, so 130000.
  return (whole + CEILING_ROUNDING - 1) / CEILING_ROUNDING * CEILING_ROUNDING;
}

std::array<int64_t, SCORE_DIFFICULTIES> DefaultScoreCeilings() {
  std::array<int64_t, SCORE_DIFFICULTIES> ceilings{};
  // Index d - 1 holds difficulty d.
  for (int d = 1; d <= SCORE_DIFFICULTIES; ++d) ceilings[static_cast<std::size_t>(d - 1)] = PlausibleScoreCeiling(d);
  return ceilings;
}
