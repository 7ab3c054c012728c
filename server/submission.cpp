/*
 * Turns a report from a query into a checked Submission. ReportDecoder widens each byte to a
 * UTF-16 unit, undoes the escaping and scrambling with a table built once from the key, and
 * narrows the result back. ParseSubmission then checks the fixed-width user id and name, splits
 * the rest on the separator, and checks game, version, argument and the score pairs against the
 * limits. Every refusal returns ok false with a one-line reason.
 */
#include "server/submission.h"

#include <limits>
#include <vector>

#include "server/whole_number.h"

namespace {

constexpr int FIELDS_AFTER_NAME = 3 + 2 * SCORE_DIFFICULTIES;  // game, version, argument, score pairs
constexpr char FIRST_PRINTABLE = ' ';
constexpr char LAST_PRINTABLE = '~';
// Any unit at or above 0x80 becomes this byte, which lies above LAST_PRINTABLE and outside the
// digits, so ReadName and AllDigits both reject it.
constexpr char OUTSIDE_BYTES = 0x7f;  // stands for a decoded unit that is no byte

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// A whole decimal number of at most SCORE_DIGITS_MAX digits, or -1.
int64_t ReadNumber(std::string_view s) {
  // ReadWholeNumber gives nullopt for empty, non-digit or overlong text, so -1 marks all of these;
  // a real value is never negative because low is 0.
  return ReadWholeNumber(s, 0, std::numeric_limits<int64_t>::max(), SCORE_DIGITS_MAX).value_or(-1);
}

SubmissionCheck Refuse(std::string reason) {
  SubmissionCheck check;
  check.reason = std::move(reason);
  return check;
}

// The fields after the name, each followed by the separator.
bool SplitFields(std::string_view rest, std::vector<std::string_view>& fields) {
  // Each field must end in a separator, so a final piece without one fails the whole split: "x S y
  // S" gives x and y, while "x S y" fails.
  while (!rest.empty()) {
    const std::size_t end = rest.find(SUBMISSION_SEPARATOR);
    if (end == std::string_view::npos) return false;
    fields.push_back(rest.substr(0, end));
    rest.remove_prefix(end + 1);
  }
  return true;
}

bool ReadName(std::string_view field, std::string& name) {
  for (char c : field) {
    if (c < FIRST_PRINTABLE || c > LAST_PRINTABLE) return false;
  }
  std::size_t end = field.size();
  while (end > 0 && field[end - 1] == ' ') --end;
  name.assign(field.substr(0, end));
  return true;
}

// The score pairs; an empty reason when all are plausible.
std::string ReadScores(const std::vector<std::string_view>& pairs, const SubmissionLimits& limits, Submission& out) {
  for (int d = 0; d < SCORE_DIFFICULTIES; ++d) {
    const int64_t score = ReadNumber(pairs[2 * d]);
    const int64_t awards = ReadNumber(pairs[2 * d + 1]);
    const std::string which = "difficulty " + std::to_string(d + 1);
    if (score < 0) return "score of " + which + " is not a whole number";
    if (awards < 0) return "awards of " + which + " are not a whole number";
    if (score > limits.scoreCeiling[d]) return "score of " + which + " is above the ceiling";
    if (awards > AWARDS_CEILING) return "awards of " + which + " are above the ceiling";
    out.best[d] = {score, awards};
  }
  return "";
}

}  // namespace

ReportDecoder::ReportDecoder(const ScoreKey& key) : key_(key) {
  FillScrambleTable(table_, key_.keyword, LANTERN_GAME_NUMBER, key_.size);
}

std::string ReportDecoder::Decode(std::string_view escapedReport) const {
  std::u16string units;
  units.reserve(escapedReport.size());
  for (char c : escapedReport) units.push_back(static_cast<unsigned char>(c));
  const std::u16string plain = UnscrambleText(UnescapeScoreText(units), table_, key_.first, key_.size);
  std::string text;
  text.reserve(plain.size());
  for (char16_t u : plain) text.push_back(u < 0x80 ? static_cast<char>(u) : OUTSIDE_BYTES);
  return text;
}

SubmissionCheck ParseSubmission(std::string_view text, const SubmissionLimits& limits) {
  const std::string_view end(SUBMISSION_END);
  // The name starts after the user id and its separator, and the remaining fields start after the
  // fixed-width name and its separator. The length check below ensures both separator positions
  // lie inside the text.
  const std::size_t nameAt = USER_ID_DIGITS + 1;
  const std::size_t restAt = nameAt + PLAYER_NAME_LENGTH + 1;
  if (text.size() < restAt + end.size() || text.substr(text.size() - end.size()) != end)
    return Refuse("report is truncated or lacks its end marker");
  if (!AllDigits(text.substr(0, USER_ID_DIGITS)) || text[USER_ID_DIGITS] != SUBMISSION_SEPARATOR)
    return Refuse("user id is not " + std::to_string(USER_ID_DIGITS) + " digits");
  if (text[restAt - 1] != SUBMISSION_SEPARATOR)
    return Refuse("name is not " + std::to_string(PLAYER_NAME_LENGTH) + " characters");

  SubmissionCheck check;
  Submission& s = check.submission;
  s.userId.assign(text.substr(0, USER_ID_DIGITS));
  if (!ReadName(text.substr(nameAt, PLAYER_NAME_LENGTH), s.name)) return Refuse("name is not printable ASCII");
  if (s.name.empty()) return Refuse("name is blank");

  std::vector<std::string_view> fields;
  // The end marker is cut off before splitting, so the last awards field must still carry its own
  // separator.
  const std::string_view rest = text.substr(restAt, text.size() - restAt - end.size());
  if (!SplitFields(rest, fields) || fields.size() != FIELDS_AFTER_NAME)
    return Refuse("report has " + std::to_string(fields.size()) + " fields after the name, not " +
                  std::to_string(FIELDS_AFTER_NAME));
  if (fields[0] != FourDigits(LANTERN_GAME_NUMBER)) return Refuse("wrong game number in the report");
  if (fields[1].size() != NUMBER_FIELD_DIGITS || !AllDigits(fields[1]))
    return Refuse("version is not " + std::to_string(NUMBER_FIELD_DIGITS) + " digits");
  if (fields[2] != FourDigits(0)) return Refuse("only reports of best scores (argument 0000) are taken");
  s.version = static_cast<int>(ReadNumber(fields[1]));

  // The fields passed are those after game, version and argument: a score then its awards for each
  // difficulty in turn.
  const std::string problem = ReadScores({fields.begin() + 3, fields.end()}, limits, s);
  if (!problem.empty()) return Refuse(problem);
  check.ok = true;
  return check;
}

SubmissionCheck ReadReport(std::string_view gameField, std::string_view escapedReport, const ReportDecoder& decoder,
                           const SubmissionLimits& limits) {
  if (gameField != FourDigits(LANTERN_GAME_NUMBER)) return Refuse("wrong game number");
  if (escapedReport.empty()) return Refuse("no report");
  return ParseSubmission(decoder.Decode(escapedReport), limits);
}
