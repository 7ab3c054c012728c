// Reading score reports: the reference report decodes to its submission, and
// a table of malformed and implausible reports is refused with a reason.
#include <gtest/gtest.h>

#include "server/submission.h"
#include "tests/support/score_reference.h"

namespace {

// One ceiling per difficulty; the table shows 5000 accepted for difficulty 3 and 5001 refused as
// "above the ceiling", so each ceiling is inclusive.
const SubmissionLimits LIMITS{{5000, 5000, 5000}};
// Seventeen digits; the cases with 16 digits or a trailing letter are refused with "17 digits".
const std::string ID = "20140307090503042";
const std::string NAME = "Lou          ";  // 13 characters, as the game pads it

// Lays out a report as id, "{", the 13-character name, "{", then the fields after the name. For
// example, Report(good) gives "20140307090503042{Lou          {0523{0001{…{KESH{".
std::string Report(const std::string& afterName, const std::string& name = NAME, const std::string& id = ID) {
  return id + "{" + name + "{" + afterName;
}

// The escaped reference must decode with the key from ReadScoreKey to exactly REPORT. ReadReport
// then checks the decoded text against the query's game field and yields the fields, with best[1]
// holding difficulty 2's score of 0.
TEST(Submission, ReferenceReportDecodesToItsFields) {
  const ReportDecoder decoder(ReadScoreKey());
  EXPECT_EQ(decoder.Decode(score_reference::ESCAPED), score_reference::REPORT);
  const SubmissionCheck c = ReadReport("0523", score_reference::ESCAPED, decoder, LIMITS);
  ASSERT_TRUE(c.ok) << c.reason;
  EXPECT_EQ(c.submission.userId, score_reference::USER_ID);
  EXPECT_EQ(c.submission.name, score_reference::NAME);
  EXPECT_EQ(c.submission.version, 1);
  EXPECT_EQ(c.submission.best[0].score, 1200);
  EXPECT_EQ(c.submission.best[0].awards, 7);
  EXPECT_EQ(c.submission.best[1].score, 0);
  EXPECT_EQ(c.submission.best[2].score, 55);
  EXPECT_EQ(c.submission.best[2].awards, 2);
  // The query's game field is compared as written, so "523" is refused even though it names the
  // same number as "0523".
  EXPECT_FALSE(ReadReport("523", score_reference::ESCAPED, decoder, LIMITS).ok) << "the query's game field";
  EXPECT_FALSE(ReadReport("0523", "", decoder, LIMITS).ok);
}

TEST(Submission, ReportsAreCheckedFieldByField) {
  // Game 0523, version 0001, argument 0000, then score and awards for three difficulties (10/1,
  // 0/0, 5000/2), and the end marker KESH. The 5000 sits exactly on the ceiling.
  const std::string good = "0523{0001{0000{10{1{0{0{5000{2{KESH{";
  struct Case {
    const char* what;
    std::string text;
    // Matched as a substring of the refusal reason, so the server's wording may grow around it.
    const char* reason;  // empty: accepted
  };
  // Names with braces pass because the name is taken by its fixed width and not split at braces.
  // "truncated" cuts at 40 characters: id 17, two separators and name 13 make 32, leaving
  // "0523{000". The 20-digit "huge score" cannot be held as a number and is refused for difficulty
  // 3.
  const Case cases[] = {
      {"valid", Report(good), ""},
      {"name with braces and blanks", Report(good, "{a} {b}{     "), ""},
      {"name of every printable kind", Report(good, "~!@#$%^&*()_+"), ""},
      {"truncated", Report(good).substr(0, 40), "truncated"},
      {"no end marker", Report("0523{0001{0000{10{1{0{0{5000{2{"), "end marker"},
      {"missing pair", Report("0523{0001{0000{10{1{0{0{KESH{"), "fields after the name"},
      {"extra part", Report("0523{0001{0000{10{1{0{0{5{2{9{KESH{"), "fields after the name"},
      {"last field without separator", Report("0523{0001{0000{10{1{0{0{5{2KESH{"), "fields after the name"},
      {"wrong game number", Report("0524{0001{0000{10{1{0{0{5{2{KESH{"), "game number"},
      {"short version", Report("0523{001{0000{10{1{0{0{5{2{KESH{"), "version"},
      {"other argument", Report("0523{0001{0007{10{1{0{0{5{2{KESH{"), "argument"},
      {"id of 16 digits", Report(good, NAME, "2014030709050304"), "17 digits"},
      {"id with a letter", Report(good, NAME, "2014030709050304x"), "17 digits"},
      {"short name", Report(good, "Louise"), "13 characters"},
      {"blank name", Report(good, "             "), "blank"},
      {"name with a control character", Report(good, "Lou\t         "), "printable"},
      {"name with the delete character", Report(good, "Lou\x7f         "), "printable"},
      {"score with letters", Report("0523{0001{0000{10x{1{0{0{5{2{KESH{"), "score of difficulty 1"},
      {"empty score", Report("0523{0001{0000{{1{0{0{5{2{KESH{"), "score of difficulty 1"},
      {"negative score", Report("0523{0001{0000{10{1{-4{0{5{2{KESH{"), "score of difficulty 2"},
      {"score above the ceiling", Report("0523{0001{0000{10{1{0{0{5001{2{KESH{"), "above the ceiling"},
      {"huge score", Report("0523{0001{0000{10{1{0{0{99999999999999999999{2{KESH{"), "difficulty 3"},
      {"awards with letters", Report("0523{0001{0000{10{1{0{a{5{2{KESH{"), "awards of difficulty 2"},
  };
  for (const Case& c : cases) {
    const SubmissionCheck check = ParseSubmission(c.text, LIMITS);
    // An empty reason marks a report that must be accepted.
    if (*c.reason == '\0') {
      EXPECT_TRUE(check.ok) << c.what << ": " << check.reason;
    } else {
      EXPECT_FALSE(check.ok) << c.what;
      EXPECT_NE(check.reason.find(c.reason), std::string::npos) << c.what << ": " << check.reason;
    }
  }
  // Only trailing blanks are dropped: "{a} {b}{     " becomes "{a} {b}{", keeping the inner blank.
  EXPECT_EQ(ParseSubmission(Report(good, "{a} {b}{     "), LIMITS).submission.name, "{a} {b}{") << "trailing blanks go";
}

}  // namespace
