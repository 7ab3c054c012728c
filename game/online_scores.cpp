// The online score client: one scrambled submission per report, sent as an
// HTTP GET to the score server, and the server's top five of every difficulty
// read back into the framework's online tables.
#include "game/online_scores.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/application.h"
#include "scores/wire.h"

String zo_game_ScoreServer;

namespace {

// Highest difficulty whose score table entries lie inside the tables.
int LevelsInTables() {
  const int fit = (zo_kesh_KESH_Score.Length() - SCORE_STRIDE) / SCORE_STRIDE;
  return std::min(zo_kesh_KESH_Levels, fit);
}

}  // namespace

String zo_game_ReadScoreServer() {
  const char* env = std::getenv(SCORE_SERVER_VARIABLE);
  String base(env != nullptr && env[0] != '\0' ? env : DEFAULT_SCORE_SERVER);
  const String problem = zo_url_HttpAddressProblem(base);
  if (!problem.IsEmpty()) {
    std::fprintf(stderr, "%s %s; online scores are off (the address must be http://host[:port][/path])\n",
                 SCORE_SERVER_VARIABLE, problem.ToCString().c_str());
    return String();
  }
  while (base.EndsWith(String("/"))) base = base.Slice(0, base.Length() - 1);
  return base;
}

String zo_game_Digits4(int n) { return String(FourDigits(n).c_str()); }

String zo_game_SubmissionText(int a) {
  const String sep = String::FromChar(SUBMISSION_SEPARATOR);
  String text = zo_kesh_MyUserID() + sep + zo_kesh_MyName() + sep + zo_game_Digits4(zo_kesh_KESH_GameNum) + sep +
                zo_game_Digits4(zo_kesh_KESH_GameVersion) + sep + zo_game_Digits4(a) + sep;
  if (a == 0) {
    for (int t = 1; t <= LevelsInTables(); ++t) {
      text = text + String(zo_kesh_KESH_Score[SCORE_STRIDE * t]) + sep;
      text = text + String(zo_kesh_KESH_Score[SCORE_STRIDE * t + SCORE_AWARDS]) + sep;
    }
  }
  return text + String(SUBMISSION_END);
}

String zo_game_EscapeScore(String text) {
  const std::u16string escaped =
      EscapeScoreText(std::u16string_view(text.Data(), static_cast<std::size_t>(text.Length())));
  return String(escaped.data(), static_cast<int>(escaped.size()));
}

// --- Sending -------------------------------------------------------------------------------------

int c_MyGame::p_SendScores(int a) {
  if (zo_kesh_KESH_AllowName == 0 || zo_kesh_KESH_CanSend != 1 || zo_game_ScoreServer.IsEmpty()) return 0;
  if (zo_kesh_MyName() == String(NO_NAME_YET)) return 0;
  zo_kesh_KESH_CanSend = 0;
  const String scrambled = zo_kesh_Scramble(zo_game_SubmissionText(a));
  p_GetURL(zo_game_ScoreServer + String(SCORE_PATH) + String("?") + String(SCORE_GAME_KEY) + String("=") +
               zo_game_Digits4(zo_kesh_KESH_GameNum) + String("&") + String(SCORE_REPORT_KEY) + String("="),
           scrambled, 1);
  return 0;
}

int c_MyGame::p_GetURL(String url, String text, int escape) {
  if (escape == 1) text = zo_game_EscapeScore(text);
  c_HttpRequest* request =
      (new c_HttpRequest)->m_new2(String("GET"), url + text, static_cast<c_IOnHttpRequestComplete*>(this));
  gc_assign(m_request, request);
  request->p_Send();
  zo_kesh_KESH_WebQueue = 1;
  zo_kesh_KESH_WebReceived = String("N/A");
  return 0;
}

// --- The reply -----------------------------------------------------------------------------------

int c_MyGame::p_OnHttpRequestComplete(c_HttpRequest* request) {
  const String text = request->p_ResponseText();
  if (request == m_request) {
    zo_kesh_KESH_WebQueue = 2;
    zo_kesh_KESH_WebReceived = text;
  }
  zo_kesh_KESH_CanSend = 1;
  if (text.Slice(0, REPLY_TAG_LENGTH) == String(REPLY_TAG)) p_ManageOnline(text);
  return 0;
}

namespace {

// A reply comes from outside: it is read in place, only as far as the parts
// the tables take, and what it puts in them is what the panels can show.

constexpr int SCORE_TEXT_MAX = 63;  // a score is read from this many characters
constexpr int LAST_C0_CONTROL = 0x1F;
constexpr int DELETE_CHARACTER = 0x7F;
constexpr int FIRST_C1_CONTROL = 0x80;
constexpr int LAST_C1_CONTROL = 0x9F;

// Part n of a reply split at REPLY_SEPARATOR: reply[start..end).
struct ReplyPart {
  int start;
  int end;
};

// Parts 0 .. count-1, or fewer when the reply has fewer.
std::vector<ReplyPart> ReplyParts(const String& reply, int count) {
  std::vector<ReplyPart> parts;
  const String sep = String::FromChar(REPLY_SEPARATOR);
  int start = 0;
  while (static_cast<int>(parts.size()) < count) {
    const int end = reply.Find(sep, start);
    if (end < 0) {
      parts.push_back({start, reply.Length()});
      break;
    }
    parts.push_back({start, end});
    start = end + 1;
  }
  return parts;
}

// The reply's part at `offset` in the block of difficulty `level` (1 up);
// the tag is part 0.
int BlockPart(int level, int offset) { return 1 + REPLY_BLOCK_PARTS * (level - 1) + offset; }
int NamePart(int level, int place) { return BlockPart(level, REPLY_NAME_OFFSET + REPLY_PARTS_PER_PLACE * place); }
int ScorePart(int level, int place) { return BlockPart(level, REPLY_SCORE_OFFSET + REPLY_PARTS_PER_PLACE * place); }

// How many parts the tables of `levels` difficulties read: up to the last
// place's score.
int PartsRead(int levels) { return ScorePart(std::max(levels, 1), REPLY_PLACES - 1) + 1; }

bool IsControl(int c) {
  return c <= LAST_C0_CONTROL || c == DELETE_CHARACTER || (c >= FIRST_C1_CONTROL && c <= LAST_C1_CONTROL);
}

// The part's first PROFILE_NAME_LENGTH characters that are not controls.
String OnlineName(const String& reply, ReplyPart part) {
  std::u16string name;
  for (int i = part.start; i < part.end && static_cast<int>(name.size()) < PROFILE_NAME_LENGTH; ++i) {
    if (!IsControl(reply[i])) name.push_back(static_cast<char16_t>(reply[i]));
  }
  return String(name.data(), static_cast<int>(name.size()));
}

bool IsBlank(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// The decimal number at the start of the part's first SCORE_TEXT_MAX
// characters (blanks skipped, an optional sign, the digits up to the first
// other character; none: 0), held to 0 .. ONLINE_SCORE_MAX.
int OnlineScore(const String& reply, ReplyPart part) {
  const int end = std::min(part.end, part.start + SCORE_TEXT_MAX);
  int i = part.start;
  while (i < end && IsBlank(reply[i])) ++i;
  bool negative = false;
  if (i < end && (reply[i] == '+' || reply[i] == '-')) negative = reply[i++] == '-';
  int value = 0;
  for (; i < end && IsDigit(reply[i]); ++i) {
    value = std::min(value * 10 + (reply[i] - '0'), ONLINE_SCORE_MAX);
  }
  return negative ? 0 : value;
}

}  // namespace

int c_MyGame::p_ManageOnline(String reply) {
  zo_kesh_KESH_CanSend = 1;
  zo_kesh_KESH_OnlineBoard = 1;
  const int levels = std::min(zo_kesh_KESH_Levels, (zo_kesh_KESH_OnScore.Length() - SCORE_STRIDE) / SCORE_STRIDE);
  const std::vector<ReplyPart> parts = ReplyParts(reply, PartsRead(levels));
  if (parts[0].end != REPLY_TAG_LENGTH || !reply.StartsWith(String(REPLY_TAG))) {
    zo_kesh_KESH_OnlineBoard = 0;
    return 0;
  }
  // A short reply fills the entries it holds; the others keep their values.
  const int count = static_cast<int>(parts.size());
  for (int j = 1; j <= levels; ++j) {
    for (int e = 0; e < REPLY_PLACES; ++e) {
      const int n = NamePart(j, e);
      if (n >= count) return 0;
      const int s = ScorePart(j, e);
      const int entry = SCORE_STRIDE * j + e;
      zo_kesh_KESH_OnName[entry] = OnlineName(reply, parts[n]);
      zo_kesh_KESH_OnScore[entry] = s < count ? OnlineScore(reply, parts[s]) : 0;
    }
  }
  return 0;
}
