// The online score client: what c_MyGame::p_SendScores sends to the score
// server and how the reply fills the framework's online tables
// (online_scores.cpp). The request: GET <server>/Scores.php?Game=0523&Score=
// followed by the scrambled, escaped submission text.
#pragma once

#include "runtime/string.h"

// The score server's base address: the environment variable
// LANTERN_SCORE_SERVER when set and not empty, else DEFAULT_SCORE_SERVER;
// trailing slashes are dropped. Read once by zoInit_game. A value that is not
// http://host[:port][/path] (see zo_url_HttpAddressProblem) gives an empty
// address, which turns online scores off, and one line on standard error.
constexpr const char* SCORE_SERVER_VARIABLE = "LANTERN_SCORE_SERVER";
constexpr const char* DEFAULT_SCORE_SERVER = "http://localhost:8523";
extern String zo_game_ScoreServer;
String zo_game_ReadScoreServer();

// What the reply reader keeps of an online entry: a name of at most the
// characters a player name has (PROFILE_NAME_LENGTH), without control
// characters, and a score from 0 to ONLINE_SCORE_MAX.
constexpr int ONLINE_SCORE_MAX = 99999999;

// The text a name entry shows until a name has been entered; nothing is sent
// while the profile answers this name.
constexpr const char* NO_NAME_YET = "Enter Name   ";

// The last 4 characters of "0000" followed by the decimal number.
String zo_game_Digits4(int n);
// The submission before scrambling: user id, name, game number, version,
// the argument and (for 0) each difficulty's best score and its awards, each
// followed by "{", then "KESH{".
String zo_game_SubmissionText(int a);
// Replaces the characters the score server's query cannot carry by the
// tokens "*!A!*" .. "*!U!*" (the table lives in scores/wire.h).
String zo_game_EscapeScore(String text);
