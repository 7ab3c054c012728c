// The reply the game reads after a submission: "OnlineScores" and one block
// of 22 parts per difficulty (layout in scores/wire.h). The game reads only
// each place's name and score; the server fills the other parts with the
// difficulty, each place's awards and date, and the length of the list, so a
// reader can make sense of the whole reply.
#pragma once

#include <string>

#include "server/recorder.h"

// Thread safety: every function here, any thread.

// A name as a reply may carry it: "{" would shift every later part, so it
// becomes "(".
std::string ReplyName(const std::string& name);

// The whole reply for the current top lists.
std::string GameReply(const TopLists& tops);

// The date of a time (seconds since 1970) as YYYY-MM-DD, in UTC.
std::string DateText(int64_t seconds);
