// What the server answers: the game's reply layout, and names escaped for
// the reply, the page and the JSON.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/game_reply.h"
#include "server/leaderboard.h"

namespace {

// Splits a reply at every '{' and drops the brace itself, so part 0 is the text before the first
// brace and each later part is one field: "a{b{c" gives "a", "b" and "c".
std::vector<std::string> Parts(const std::string& reply) {
  std::vector<std::string> parts(1);
  for (char c : reply) {
    if (c == '{') {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

// Puts two entries in list 0, the second with both braces in its name. Puts seven entries in list
// 2, scoring 70 down to 64. List 1 stays empty.
TopLists Lists() {
  TopLists tops;
  tops.lists[0] = {{"1", "Ann", 900, 3, 0}, {"2", "B{o}b", 800, 1, 86400}};
  for (int i = 0; i < 7; ++i) tops.lists[2].push_back({std::to_string(i), "P" + std::to_string(i), 70 - i, 0, 0});
  return tops;
}

TEST(GameReply, PlacesSitWhereTheGameReadsThem) {
  const std::vector<std::string> parts = Parts(GameReply(Lists()));
  ASSERT_GE(parts.size(), 67u);
  EXPECT_EQ(parts[0], "OnlineScores");
  // Each list fills a block of 22 parts, and each entry takes 4 parts in it. For list 3, entry 4,
  // the name is part 2+44+16=62 and the score is part 63.
  auto name = [&](int j, int e) { return parts[static_cast<std::size_t>(2 + 22 * (j - 1) + 4 * e)]; };
  auto score = [&](int j, int e) { return parts[static_cast<std::size_t>(3 + 22 * (j - 1) + 4 * e)]; };
  EXPECT_EQ(name(1, 0), "Ann");
  EXPECT_EQ(score(1, 0), "900");
  // Only '{' is the separator, so only it is replaced and '}' is left as it is.
  EXPECT_EQ(name(1, 1), "B(o}b") << "a brace in a name cannot shift the reply";
  EXPECT_EQ(score(1, 1), "800");
  // An entry missing from a list still takes its slots, with an empty name and a score of 0, so
  // every later position stays fixed.
  EXPECT_EQ(name(1, 2), "");
  EXPECT_EQ(score(1, 2), "0");
  // The empty list 1 still gets its whole block.
  EXPECT_EQ(name(2, 0), "");
  EXPECT_EQ(name(3, 4), "P4");
  EXPECT_EQ(score(3, 4), "66");
  // The first part of block 3 is 1+44=45.
  EXPECT_EQ(parts[1 + 22 * 2], "3") << "a block starts with its difficulty";
}

TEST(Leaderboard, NamesAreEscapedForTheirContext) {
  TopLists tops;
  tops.lists[1] = {{"1", "<img src=x onerror=alert(1)>&\"'", 5, 0, 0}};
  const std::string page = LeaderboardPage(tops);
  EXPECT_EQ(page.find("<img"), std::string::npos);
  EXPECT_NE(page.find("&lt;img src=x onerror=alert(1)&gt;&amp;&quot;&#39;"), std::string::npos);
  EXPECT_NE(page.find("name=\"viewport\""), std::string::npos);

  tops.lists[0] = {{"1", "a\"b\\c\n</script>", 5, 2, 86400}};
  EXPECT_EQ(TopListJson(tops, 1, 100),
            R"({"difficulty":1,"name":"Easy","entries":[{"rank":1,"name":"a\"b\\c\u000a\u003c/script\u003e",)"
            R"("score":5,"awards":2,"date":"1970-01-02"}]})");
  EXPECT_EQ(TopListJson(Lists(), 3, 2).find("P2"), std::string::npos) << "the limit holds";
}

}  // namespace
