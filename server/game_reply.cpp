/*
 * Builds the game's text reply from the current top lists: the tag, then one 22-part block for
 * each difficulty 1 to 3, with every part followed by the separator. Names have their separators
 * replaced, so the game's part counting stays aligned. Dates are written in UTC.
 */
#include "server/game_reply.h"

#include <algorithm>
#include <ctime>

namespace {

constexpr int BLOCK_DIFFICULTY_OFFSET = 0;
constexpr int PLACE_AWARDS_OFFSET = 3;  // after the name (1) and the score (2)
constexpr int PLACE_DATE_OFFSET = 4;
constexpr int BLOCK_COUNT_OFFSET = REPLY_BLOCK_PARTS - 1;

void AddBlock(std::string& reply, int difficulty, const TopList& list) {
  std::string parts[REPLY_BLOCK_PARTS];
  parts[BLOCK_DIFFICULTY_OFFSET] = std::to_string(difficulty);
  for (int e = 0; e < REPLY_PLACES; ++e) {
    // Place e fills parts 4e + 1 to 4e + 4: place 2 uses 9 for the name, 10 for the score, 11 for
    // the awards and 12 for the date, which leaves 21 for the count.
    const int at = REPLY_PARTS_PER_PLACE * e;
    if (static_cast<std::size_t>(e) >= list.size()) {
      // An empty place keeps its name, awards and date parts empty but still separated, with a
      // score of 0.
      parts[at + REPLY_SCORE_OFFSET] = "0";
      continue;
    }
    const TopEntry& entry = list[static_cast<std::size_t>(e)];
    parts[at + REPLY_NAME_OFFSET] = ReplyName(entry.name);
    parts[at + REPLY_SCORE_OFFSET] = std::to_string(entry.score);
    parts[at + PLACE_AWARDS_OFFSET] = std::to_string(entry.awards);
    parts[at + PLACE_DATE_OFFSET] = DateText(entry.achieved);
  }
  parts[BLOCK_COUNT_OFFSET] = std::to_string(std::min<std::size_t>(list.size(), REPLY_PLACES));
  for (const std::string& part : parts) reply += part + REPLY_SEPARATOR;
}

}  // namespace

std::string ReplyName(const std::string& name) {
  std::string out = name;
  for (char& c : out) {
    if (c == REPLY_SEPARATOR) c = '(';
  }
  return out;
}

std::string GameReply(const TopLists& tops) {
  std::string reply = std::string(REPLY_TAG) + REPLY_SEPARATOR;
  for (int d = 1; d <= SCORE_DIFFICULTIES; ++d) AddBlock(reply, d, tops.lists[static_cast<std::size_t>(d - 1)]);
  return reply;
}

std::string DateText(int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm parts{};
  gmtime_r(&t, &parts);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
  return text;
}
