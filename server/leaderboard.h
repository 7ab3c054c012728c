// The web leaderboard: one HTML page with the top 100 of every difficulty,
// readable on a phone, and the same lists as JSON. Every name is escaped for
// its context, whatever the database holds.
#pragma once

#include <string>

#include "scores/wire.h"
#include "server/recorder.h"

// Thread safety: every function here, any thread.
std::string HtmlEscape(const std::string& text);
std::string JsonEscape(const std::string& text);

// With playLink, the page links to the browser version at /play/.
std::string LeaderboardPage(const TopLists& tops, bool playLink = false);
// {"difficulty":d,"name":"Easy","entries":[{"rank":1,"name":..,"score":..,"awards":..,"date":"YYYY-MM-DD"},..]}
std::string TopListJson(const TopLists& tops, int difficulty, int limit);
