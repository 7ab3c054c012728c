// The score report's wire format, as the game sends it and the score server
// reads it.
//
// The request: GET <server>/Scores.php?Game=0523&Score=<report>, where the
// report is the submission text, scrambled (scores/scramble.h) and then
// escaped by the token table below. The submission text is
//   <17-digit id>{<13-character name>{<game>{<version>{<argument>{
//   <best score>{<awards>{ ... one pair per difficulty ... KESH{
// with the game, version and argument as 4 digits. The name may itself hold "{".
//
// The reply: "OnlineScores", then for each difficulty a block of 22 parts,
// every part followed by "{". Place e (0..4) of a block has its name at block
// offset 1 + 4e and its score at 2 + 4e; the game reads no other part.
#pragma once

#include <string>
#include <string_view>

// --- The request ---------------------------------------------------------------------------------
constexpr int LANTERN_GAME_NUMBER = 523;  // this game's number, also its data folder's name
constexpr const char* SCORE_PATH = "/Scores.php";
constexpr const char* SCORE_GAME_KEY = "Game";
constexpr const char* SCORE_REPORT_KEY = "Score";

// The last 4 characters of "0000" followed by the decimal number (523 gives
// "0523", 12345 gives "2345").
std::string FourDigits(int n);

// --- The submission text -------------------------------------------------------------------------
constexpr char SUBMISSION_SEPARATOR = '{';
constexpr const char* SUBMISSION_END = "KESH{";  // the end marker with its own separator
constexpr int USER_ID_DIGITS = 17;
constexpr int PLAYER_NAME_LENGTH = 13;  // the game sends every name padded to this length
constexpr int NUMBER_FIELD_DIGITS = 4;  // the game, version and argument fields
constexpr int SCORE_DIFFICULTIES = 3;   // one score pair each, in this order:
// the difficulties' names, as the game's menu lists them and the server's
// pages and lists title them.
constexpr const char* DIFFICULTY_NAMES[SCORE_DIFFICULTIES] = {"Easy", "Normal", "Hard"};

// --- Escaping ------------------------------------------------------------------------------------
// Each character the query cannot carry becomes a token "*!A!*" .. "*!U!*"
// (N and O unused); "*" and "!" travel as they are.
std::u16string EscapeScoreText(std::u16string_view text);
// The inverse: every token becomes its character again, read left to right.
std::u16string UnescapeScoreText(std::u16string_view text);

// --- The reply -----------------------------------------------------------------------------------
constexpr const char* REPLY_TAG = "OnlineScores";
constexpr int REPLY_TAG_LENGTH = 12;
constexpr char REPLY_SEPARATOR = '{';
constexpr int REPLY_BLOCK_PARTS = 22;  // parts per difficulty
constexpr int REPLY_PLACES = 5;        // the top five of each difficulty
constexpr int REPLY_PARTS_PER_PLACE = 4;
constexpr int REPLY_NAME_OFFSET = 1;   // block offset of place 0's name
constexpr int REPLY_SCORE_OFFSET = 2;  // block offset of place 0's score
