/*
 * Builds the leaderboard's HTML page and the JSON top lists as strings from one TopLists snapshot.
 * LeaderboardPage starts from a fixed head, may add a link to /play/, then appends one section per
 * difficulty through AddTable. TopListJson writes one difficulty's list, cut to a limit. Every
 * name passes through HtmlEscape or JsonEscape before it enters the output, and ranks come from
 * list position, so each list is taken in the order it holds.
 */
#include "server/leaderboard.h"

#include <cstdio>

#include "server/game_reply.h"

namespace {

constexpr const char* PAGE_HEAD = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Lantern Lou in the Shifting Crypt: high scores</title>
<style>
body { font-family: sans-serif; margin: 0 auto; max-width: 40rem; padding: 0.5rem; background: #111; color: #eee; }
h1 { font-size: 1.4rem; text-align: center; color: #fc6; }
h2 { font-size: 1.1rem; color: #fc6; margin-top: 1.5rem; }
table { width: 100%; border-collapse: collapse; }
th, td { padding: 0.3rem 0.4rem; text-align: left; border-bottom: 1px solid #333; }
td.rank, td.score, th.score { text-align: right; }
td.name { word-break: break-all; }
td.date { white-space: nowrap; }
p.empty { color: #999; }
p.play { text-align: center; font-size: 1.2rem; }
a { color: #fc6; }
</style>
</head>
<body>
<h1>Lantern Lou in the Shifting Crypt</h1>
)";

// Difficulty is 1-based: difficulty 2 reads DIFFICULTY_NAMES[1] and gives the section id
// "difficulty-2".
void AddTable(std::string& page, int difficulty, const TopList& list) {
  page += "<section id=\"difficulty-" + std::to_string(difficulty) + "\">\n<h2>" + DIFFICULTY_NAMES[difficulty - 1] +
          "</h2>\n";
  // An empty list still gets its section and heading, so every difficulty appears on the page.
  if (list.empty()) {
    page += "<p class=\"empty\">No scores yet.</p>\n</section>\n";
    return;
  }
  page += "<table>\n<tr><th>#</th><th>Name</th><th class=\"score\">Score</th><th>Date</th></tr>\n";
  for (std::size_t i = 0; i < list.size(); ++i) {
    const TopEntry& e = list[i];
    page += "<tr><td class=\"rank\">" + std::to_string(i + 1) + "</td><td class=\"name\">" + HtmlEscape(e.name) +
            "</td><td class=\"score\">" + std::to_string(e.score) + "</td><td class=\"date\">" + DateText(e.achieved) +
            "</td></tr>\n";
  }
  page += "</table>\n</section>\n";
}

}  // namespace

// Quotes and apostrophes are escaped as well, so the result also fits inside a quoted attribute
// value; other bytes, UTF-8 included, pass unchanged.
std::string HtmlEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string JsonEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || c == '<' || c == '>' || c == '&') {
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04x", u);
      out += code;
    } else {
      out += c;
    }
  }
  return out;
}

std::string LeaderboardPage(const TopLists& tops, bool playLink) {
  std::string page = PAGE_HEAD;
  if (playLink) page += "<p class=\"play\"><a href=\"/play/\">Play in your browser</a></p>\n";
  // tops.lists is 0-based, so difficulty d reads index d - 1.
  for (int d = 1; d <= SCORE_DIFFICULTIES; ++d) AddTable(page, d, tops.lists[static_cast<std::size_t>(d - 1)]);
  page += "</body>\n</html>\n";
  return page;
}

// difficulty must lie in 1..SCORE_DIFFICULTIES, since it indexes both tops.lists and
// DIFFICULTY_NAMES.
std::string TopListJson(const TopLists& tops, int difficulty, int limit) {
  const TopList& list = tops.lists[static_cast<std::size_t>(difficulty - 1)];
  std::string json = "{\"difficulty\":" + std::to_string(difficulty) + ",\"name\":\"" +
                     DIFFICULTY_NAMES[difficulty - 1] + "\",\"entries\":[";
  // limit caps the entries: limit 3 on a list of 100 gives ranks 1 to 3, and limit 0 gives an
  // empty entries array.
  for (std::size_t i = 0; i < list.size() && i < static_cast<std::size_t>(limit); ++i) {
    const TopEntry& e = list[i];
    if (i > 0) json += ',';
    json += "{\"rank\":" + std::to_string(i + 1) + ",\"name\":\"" + JsonEscape(e.name) +
            "\",\"score\":" + std::to_string(e.score) + ",\"awards\":" + std::to_string(e.awards) + ",\"date\":\"" +
            DateText(e.achieved) + "\"}";
  }
  return json + "]}";
}
