// The player profile: identity, name, settings and local scores saved as one
// text record in the program's persisted state; the name-entry screen; the
// score line drawn during play and the menu's two score-board panels. Also
// the online top lists the score client fills and the panels show.
#pragma once

#include "runtime/array.h"
#include "runtime/string.h"

// --- The saved record ----------------------------------------------------------------------------
// One line of fields, each followed by "|":
//   0                     the tag "KESH_v2.0"
//   1 .. 201              settings 0 .. 200, then their check value (202)
//   203 .. 218            name codes 0 .. 15
//   219, 220              the two halves of the user id, then the check value of 203..220 (221)
//   222 ..                the scores in blocks of 32, each full block followed by its check value
constexpr int PROFILE_SAVED_SETTINGS = 201;
constexpr int PROFILE_NAME_CODES = 16;
constexpr int PROFILE_NAME_LENGTH = 13;  // codes 0..12 form the shown name
constexpr int PROFILE_SCORES = 10000;
constexpr int PROFILE_SCORE_BLOCK = 32;
constexpr int PROFILE_FIELD_SETTINGS = 1;
constexpr int PROFILE_FIELD_SETTINGS_CHECK = 202;
constexpr int PROFILE_FIELD_NAME = 203;
constexpr int PROFILE_FIELD_ID_A = 219;
constexpr int PROFILE_FIELD_ID_B = 220;
constexpr int PROFILE_FIELD_ID_CHECK = 221;
constexpr int PROFILE_FIELD_SCORES = 222;
// Parts of a complete record split at "|" (the last one empty).
constexpr int PROFILE_RECORD_PARTS = 10535;

// Local score table: difficulty t owns the 20 elements from 20 t.
constexpr int SCORE_STRIDE = 20;
constexpr int SCORE_BEST = 0;     // five best scores, the best first
constexpr int SCORE_RECENT = 5;   // five latest results, the latest first
constexpr int SCORE_AWARDS = 10;  // award counts of the five best
constexpr int SCORE_PLACES = 5;

// Player record columns read by the score line (the tables' PLR_SCORE is 50).
constexpr int PLR_LIVES = 51;
constexpr int PLR_SHOWN_SCORE = 53;

// --- Profile state -------------------------------------------------------------------------------
extern Array<int> zo_kesh_KESH_Username;  // name codes: character code - 32
extern int zo_kesh_KESH_UserIDA;          // creation date yyyymmdd; 0 = no identity
extern int zo_kesh_KESH_UserIDB;          // creation time hhmmss and a random 0..999
extern Array<int> zo_kesh_KESH_Score;     // the local score table
extern int zo_kesh_KESH_LastPlay;         // difficulty of the last finished game
extern int zo_kesh_KESH_LastRank;         // its place among the best five, -1 for none

// --- Online board (filled by the score client) ---------------------------------------------------
extern int zo_kesh_KESH_OnlineBoard;       // 1 once a valid reply was read
extern Array<int> zo_kesh_KESH_OnScore;    // difficulty t, place e at 20 t + e
extern Array<String> zo_kesh_KESH_OnName;  // same indexing
extern int zo_kesh_KESH_CanSend;           // 1 when a submission may be made
extern int zo_kesh_KESH_WebQueue;          // 1 request sent, 2 its reply arrived
extern String zo_kesh_KESH_WebReceived;    // the last reply, "N/A" while one is outstanding
extern int zo_kesh_KESH_GameVersion;       // version sent with each submission
extern int zo_kesh_KESH_Levels;            // number of difficulties

// --- Saving and loading --------------------------------------------------------------------------
// Writes the record through the persisted state.
int zo_kesh_Save();
// Reads the record from the persisted state (once, after the game number is set).
int zo_kesh_Load();
// Saves the profile when its record differs from the one last loaded or
// saved (the program's way out, so that no change is lost); nothing before
// the profile was loaded.
int zo_kesh_SaveIfChanged();
// The record text zo_kesh_Save writes (setting 6 becomes the game's number).
String zo_kesh_ProfileRecord();
// Loading's steps on a given record text.
int zo_kesh_ReadProfile(String record);

// --- Identity ------------------------------------------------------------------------------------
// The default name "Name" in codes 0..3 and a fresh id from the local date and time.
int zo_kesh_NewUser();
// 17 digits: 8 of the first half, 9 of the second.
String zo_kesh_MyUserID();
// The 13-character name; "Enter Name" and three blanks while the name is the default.
String zo_kesh_MyName();

// --- Name entry (name_entry.cpp) -----------------------------------------------------------------
// The name-entry screen, once per update while the overlay is OPTCRED_NAME.
int zo_kesh_EnterName();

// --- Score line and panels (score_panels.cpp) ----------------------------------------------------
// The score line during play; columns for player 1 and each of p2..p5 above 0.
int zo_kesh_ShowScores(int mode, int p1, int p2, int p3, int p4, int p5);
// The menu's local and online score-board panels.
int zo_kesh_Draw_Scoreboard(float x, float y, int noOnline, int noLocal);

// --- Start values --------------------------------------------------------------------------------
void zoInit_kesh_profile();
