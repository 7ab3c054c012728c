// The game's tests never reach a real score server: ./play may run one on
// this machine's default address, and it must not receive test reports. The
// tests point the game's score client at an address nobody serves instead
// (the loopback's discard port), where a report simply fails to connect.
#pragma once

#include <cstdlib>

#include "game/online_scores.h"

constexpr const char* UNSERVED_SCORE_SERVER = "http://127.0.0.1:9";

// Called before the game's start-up, which reads the address.
inline void UseUnservedScoreServer() { setenv(SCORE_SERVER_VARIABLE, UNSERVED_SCORE_SERVER, 1); }
