// Reading a score report: undoing the query's escaping and the scrambling,
// then checking the submission text field by field. The layout is the game's
// (scores/wire.h); the checks are the server's plausibility rules.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "scores/scramble.h"
#include "scores/wire.h"
#include "server/limits.h"

struct BestScore {
  int64_t score = 0;
  int64_t awards = 0;
};

struct Submission {
  std::string userId;  // USER_ID_DIGITS digits
  std::string name;    // printable ASCII, trailing blanks removed, never empty
  int version = 0;
  std::array<BestScore, SCORE_DIFFICULTIES> best;  // Easy, Normal, Hard
};

// Plausibility limits a submission must keep.
struct SubmissionLimits {
  std::array<int64_t, SCORE_DIFFICULTIES> scoreCeiling;  // highest believable score per difficulty
};

// A submission, or the one-line reason it was refused.
struct SubmissionCheck {
  bool ok = false;
  Submission submission;
  std::string reason;
};

// Undoes the escaping and the scrambling of a report as it came in the query
// (one byte per character, as the game writes its request).
// Thread safety: made on one thread, then Decode from any thread.
class ReportDecoder {
 public:
  explicit ReportDecoder(const ScoreKey& key);
  std::string Decode(std::string_view escapedReport) const;

 private:
  ScoreKey key_;
  ScrambleTable table_{};
};

// Checks a decoded submission text. Thread safety: any thread.
SubmissionCheck ParseSubmission(std::string_view text, const SubmissionLimits& limits);

// The query's game field, then the report: decoded and checked.
// Thread safety: any thread.
SubmissionCheck ReadReport(std::string_view gameField, std::string_view escapedReport, const ReportDecoder& decoder,
                           const SubmissionLimits& limits);
