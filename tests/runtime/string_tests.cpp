/*
 * Unit tests pin down how the runtime String type behaves: slicing with negative and out-of-range
 * bounds, splitting, replacing and searching, integer parsing, construction, concatenation and
 * joining, case mapping, reference counting, UTF-8 encoding and file decoding. Many checks compare
 * the rep pointer rather than the text. When nothing changes, an operation must return its
 * operand's shared representation. When the result is empty, it must return String::nullRep. Utf8
 * and Parts turn results into std::string so gtest can compare and print them, and each case table
 * streams its inputs into the failure message.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "runtime/runtime.h"

namespace {

// Converts to a UTF-8 std::string so EXPECT_EQ can compare against a string literal and print a
// readable difference.
std::string Utf8(const String& s) { return s.ToUtf8(); }

// Flattens an Array<String> in order into UTF-8 strings, so a whole split result, empty parts and
// an empty array included, compares in one EXPECT_EQ.
std::vector<std::string> Parts(const Array<String>& parts) {
  std::vector<std::string> out;
  for (const String& part : parts) out.push_back(part.ToUtf8());
  return out;
}

TEST(StringTest, SliceFollowsTheClampingRules) {
  const String abcdef("abcdef");
  // Negative bounds count back from the length 6. So -3 gives 3 and {-3,6} is "def", and {2,-1}
  // becomes 2..5, "cde". Bounds clamp to 0..6, so {-10,2} is "ab" and {3,100} is "def". A start at
  // or past the end, as in {4,2} and {7,9}, gives empty, as do {0,-6}, which ends at 0, and
  // {0,-7}, which clamps to 0.
  struct Case {
    int from, to;
    const char* expected;
  } cases[] = {
      {-3, 6, "def"}, {2, -1, "cde"}, {4, 2, ""},  {-10, 2, "ab"}, {3, 100, "def"},
      {7, 9, ""},     {0, -6, ""},    {0, -7, ""}, {5, 6, "f"},
  };
  for (const Case& c : cases) {
    // The streamed bounds name the failing case.
    EXPECT_EQ(Utf8(abcdef.Slice(c.from, c.to)), c.expected) << c.from << ".." << c.to;
  }
  // With one argument the slice runs to the end of the text.
  EXPECT_EQ(Utf8(abcdef.Slice(-3)), "def");
  // A slice that covers the whole text, even only after clamping, shares the same rep instead of
  // copying it.
  EXPECT_EQ(abcdef.Slice(0).rep, abcdef.rep);
  EXPECT_EQ(abcdef.Slice(-100, 100).rep, abcdef.rep);
  // An empty result uses the shared empty representation, not a fresh allocation.
  EXPECT_EQ(abcdef.Slice(4, 2).rep, &String::nullRep);
}

TEST(StringTest, SplitGivesEveryPartIncludingEmptyOnes) {
  // Every separator cuts, so leading, trailing and adjacent separators give empty parts, and an
  // empty text with a non-empty separator still gives one empty part. An empty separator splits
  // into single units. Matches are taken left to right without overlap, so "aaa" split by "aa"
  // gives "" and then "a".
  struct Case {
    const char* text;
    const char* sep;
    std::vector<std::string> expected;
  } cases[] = {
      {"a,,b", ",", {"a", "", "b"}},
      {",a,", ",", {"", "a", ""}},
      {"", ",", {""}},
      {"abc", "", {"a", "b", "c"}},
      {"", "", {}},
      {"a--b--", "--", {"a", "b", ""}},
      {"aaa", "aa", {"", "a"}},
      {"no separator", "|", {"no separator"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Parts(String(c.text).Split(String(c.sep))), c.expected) << c.text << " / " << c.sep;
  }
  // Splitting empty by empty yields no parts, represented by the array type's shared empty rep.
  EXPECT_EQ(String("").Split(String("")).rep, &Array<String>::nullRep);
}

TEST(StringTest, ReplaceFindAndAffixes) {
  // Matches are replaced left to right without overlap: the first "aa" becomes "b" and the last
  // "a" stays.
  EXPECT_EQ(Utf8(String("aaa").Replace(String("aa"), String("b"))), "ba");
  EXPECT_EQ(Utf8(String("a.b.c").Replace(String("."), String("::"))), "a::b::c");
  // Replacing the whole text with nothing returns the shared empty rep.
  EXPECT_EQ(String("abc").Replace(String("abc"), String("")).rep, &String::nullRep);
  const String unchanged("abc");
  // With no match, the original rep comes back unchanged.
  EXPECT_EQ(unchanged.Replace(String("x"), String("y")).rep, unchanged.rep);

  const String text("abcabc");
  // Find returns the unit index of the first match at or after the start. A negative start behaves
  // as 0, so -5 finds index 1, and a needle longer than the text gives -1.
  EXPECT_EQ(text.Find(String("bc")), 1);
  EXPECT_EQ(text.Find(String("bc"), 2), 4);
  EXPECT_EQ(text.Find(String("bc"), -5), 1);
  EXPECT_EQ(text.Find(String("x")), -1);
  EXPECT_EQ(text.Find(String("abcabcd")), -1);
  // FindLast returns where the last match starts: "bc" occurs at 1 and 4, so the result is 4.
  EXPECT_EQ(text.FindLast(String("bc")), 4);
  EXPECT_EQ(text.FindLast(String("zz")), -1);

  // The empty prefix matches; a prefix longer than the text does not.
  EXPECT_TRUE(text.StartsWith(String("")));
  EXPECT_TRUE(text.StartsWith(String("abca")));
  EXPECT_FALSE(text.StartsWith(String("abcabcx")));
  EXPECT_TRUE(text.EndsWith(String("cabc")));
  EXPECT_FALSE(text.EndsWith(String("ab")));
}

TEST(StringTest, ToIntReadsLikeAtoi) {
  // ToInt skips leading spaces, takes an optional sign, reads digits up to the first non-digit,
  // and returns 0 when no digit comes first. In the last case, 62 spaces plus "1" fill the 63
  // units read, so the result is 1 rather than 12.
  struct Case {
    String text;
    int expected;
  } cases[] = {
      {String(" 42x"), 42}, {String(""), 0},
      {String("-7"), -7},   {String("+13"), 13},
      {String("abc"), 0},   {String((std::string(62, ' ') + "12").c_str()), 1},  // only the first 63 units are read
  };
  for (const Case& c : cases) EXPECT_EQ(c.text.ToInt(), c.expected) << Utf8(c.text);
  // Each unit is cut to its low 8 bits: U+0135 reads as '5'.
  const String::Char cut[] = {0x0135, 0};
  EXPECT_EQ(String(cut).ToInt(), 5);
}

TEST(StringTest, ConstructionFromNumbersAndBytes) {
  // Integers are written in decimal, with a leading minus for negatives.
  EXPECT_EQ(Utf8(String(-120)), "-120");
  EXPECT_EQ(Utf8(String(0)), "0");
  EXPECT_EQ(String(0x7fffffff).ToCString(), "2147483647");
  // A single byte of a narrow literal is widened as a signed char, so 0xE9 becomes the unit 0xFFE9
  // and not 0x00E9.
  const String high("\xE9");
  ASSERT_EQ(high.Length(), 1);
  EXPECT_EQ(high[0], 0xFFE9);
  // An empty C string builds no storage and uses the shared empty rep.
  EXPECT_EQ(String("").rep, &String::nullRep);
  // FromChar makes a one-unit string that holds the given 16-bit unit as it is.
  EXPECT_EQ(String::FromChar(0x20AC)[0], 0x20AC);
}

TEST(StringTest, ConcatenationAndJoinShareWhenNothingChanges) {
  const String ab("ab");
  const String empty;
  // Concatenating with an empty string, on either side, returns the other operand's rep without
  // copying.
  EXPECT_EQ((ab + empty).rep, ab.rep);
  EXPECT_EQ((empty + ab).rep, ab.rep);
  EXPECT_EQ(Utf8(ab + String("cd")), "abcd");
  // == and != compare contents, since strings built separately are equal while their reps differ.
  EXPECT_TRUE(String("x") + String("y") == String("xy"));
  EXPECT_TRUE(String("xy") != String("xz"));

  const String comma(", ");
  String items[] = {String("a"), String("b"), String("c")};
  // Join puts the separator only between items, so three items get two separators.
  EXPECT_EQ(Utf8(comma.Join(Array<String>(items, 3))), "a, b, c");
  // A single item is returned as is, sharing its rep; no items give the shared empty rep.
  EXPECT_EQ(comma.Join(Array<String>(items, 1)).rep, items[0].rep);
  EXPECT_EQ(comma.Join(Array<String>()).rep, &String::nullRep);
}

TEST(StringTest, CaseMappingSharesUnchangedText) {
  const String lower("already lower 1");
  // When no unit changes case (the digit and spaces stay as they are), ToLower returns the same
  // rep, and ToUpper does likewise below.
  EXPECT_EQ(lower.ToLower().rep, lower.rep);
  EXPECT_EQ(Utf8(String("MiXeD").ToLower()), "mixed");
  EXPECT_EQ(Utf8(String("MiXeD").ToUpper()), "MIXED");
  const String upper("UP");
  EXPECT_EQ(upper.ToUpper().rep, upper.rep);
}

TEST(StringTest, CopiesCountReferencesAndTheLastReleaseFrees) {
  String a("counted");
  // refs counts the String objects sharing this rep; a fresh string built from a literal has one.
  EXPECT_EQ(a.rep->refs, 1);
  {
    String b = a;
    String c;
    c = b;
    // Copy construction and copy assignment each add one reference, so a, b and c make 3.
    EXPECT_EQ(a.rep->refs, 3);
  }
  // Leaving the block destroys b and c, which brings the count back to 1.
  EXPECT_EQ(a.rep->refs, 1);
  // A move hands over the rep without changing the count and leaves the source on the shared empty
  // rep.
  String moved = std::move(a);
  EXPECT_EQ(moved.rep->refs, 1);
  EXPECT_EQ(a.rep, &String::nullRep);
}

TEST(StringTest, EncodesEachUnitAsUtf8) {
  const String::Char units[] = {0x41, 0xE9, 0x20AC, 0xD83D, 0};
  // ToUtf8 encodes each 16-bit unit on its own, so the lone surrogate 0xD83D becomes three bytes
  // instead of being paired or dropped.
  EXPECT_EQ(String(units).ToUtf8(), "A\xC3\xA9\xE2\x82\xAC\xED\xA0\xBD");
  // ToCString keeps only the low byte of each unit: 0xE9 stays, 0x20AC becomes 0xAC and 0xD83D
  // becomes 0x3D.
  EXPECT_EQ(String(units).ToCString(), std::string("A\xE9\xAC\x3D"));
}

TEST(StringTest, DecodesFilesByTheirMarks) {
  // Load chooses a decoding from the first bytes. The two UTF-16 byte-order marks select little-
  // or big-endian units, and a trailing odd byte is dropped. The UTF-8 mark selects UTF-8 for the
  // rest. Without a mark, the bytes are decoded as UTF-8 when all of them are valid and otherwise
  // one unit per byte, as for a cut sequence, a four-byte lead, or a mark that is only partly
  // there.
  struct Case {
    std::vector<unsigned char> bytes;
    std::u16string expected;
  } cases[] = {
      {{0xFF, 0xFE, 0x68, 0x00, 0x69, 0x00}, u"hi"},
      {{0xFE, 0xFF, 0x00, 0x68, 0x20, 0xAC, 0x33}, u"h\u20ac"},  // odd last byte ignored
      {{0xFE, 0xFF}, u""},
      {{0xEF, 0xBB, 0xBF, 0x68, 0xC3, 0xA9}, u"h\u00e9"},
      {{0x68, 0xE2, 0x82, 0xAC}, u"h\u20ac"},
      {{0xE9}, u"\u00e9"},
      {{0xEF, 0xBB, 0xBF, 0x41, 0x80}, u"A\u0080"},             // bad UTF-8 after the mark: bytes after it
      {{0xC3}, u"\u00c3"},                                      // cut-off sequence
      {{0xF0, 0x9F, 0x98, 0x80}, u"\u00f0\u009f\u0098\u0080"},  // four-byte lead
      {{0xEF, 0xBB}, u"\u00ef\u00bb"},                          // two bytes are no mark
      {{}, u""},
  };
  for (const Case& c : cases) {
    // tmpfile gives an unnamed file that is removed when closed.
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    // The empty case writes nothing and leaves a zero-length file.
    if (!c.bytes.empty()) std::fwrite(c.bytes.data(), 1, c.bytes.size(), file);
    // Rewinds so Load reads from the first byte written.
    std::rewind(file);
    const String loaded = String::Load(file);
    std::fclose(file);
    // Building a u16string from Data and Length compares every unit exactly, including those above
    // 0x7F.
    EXPECT_EQ(std::u16string(loaded.Data(), loaded.Length()), c.expected) << "case of " << c.bytes.size() << " bytes";
  }
}

TEST(StringTest, ReplacingDecoderMendsEachBadSequenceAndKeepsTheRest) {
  // Well-formed sequences of up to three bytes are kept, and 0xEF 0xBF 0xBF decodes to U+FFFF. A
  // valid prefix cut short, or a whole four-byte character, becomes a single U+FFFD. A byte that
  // cannot start or continue a sequence, as in the overlong, surrogate and out-of-range cases,
  // becomes one U+FFFD of its own, so 0xC0 0x80 gives two.
  struct Case {
    std::vector<unsigned char> bytes;
    std::u16string expected;
  } cases[] = {
      {{0x4A, 0x6F, 0x73, 0xC3, 0xA9}, u"Jos\u00e9"},
      {{0xE2, 0x82, 0xAC, 0xEF, 0xBF, 0xBF}, u"\u20ac\uffff"},
      // A four-byte character is one character the text cannot hold.
      {{0x61, 0xF0, 0x9F, 0x98, 0x80, 0xC3, 0xA9}, u"a\ufffd\u00e9"},
      {{0x41, 0xC3, 0x42}, u"A\ufffdB"},                        // no continuation byte
      {{0x41, 0xE2, 0x82}, u"A\ufffd"},                         // cut off at the end
      {{0xE2, 0x82, 0x41}, u"\ufffdA"},                         // cut off before a letter
      {{0x80, 0xBF, 0x41}, u"\ufffd\ufffdA"},                   // stray continuations
      {{0xC0, 0x80}, u"\ufffd\ufffd"},                          // overlong NUL
      {{0xE0, 0x80, 0x80}, u"\ufffd\ufffd\ufffd"},              // overlong three bytes
      {{0xED, 0xA0, 0x80}, u"\ufffd\ufffd\ufffd"},              // a surrogate
      {{0xF4, 0x90, 0x80, 0x80}, u"\ufffd\ufffd\ufffd\ufffd"},  // above U+10FFFF
      {{0xF5, 0xFE, 0xFF}, u"\ufffd\ufffd\ufffd"},              // never a lead byte
      {{0xF0, 0x9F, 0x41}, u"\ufffdA"},                         // cut four-byte character
      {{}, u""},
  };
  for (const Case& c : cases) {
    const String decoded = String::FromUtf8Replacing(c.bytes.data(), c.bytes.size());
    // PrintToString lists the input bytes in the failure message.
    EXPECT_EQ(std::u16string(decoded.Data(), decoded.Length()), c.expected) << ::testing::PrintToString(c.bytes);
  }
}

TEST(StringTest, LoadsTextsLongerThanOneReadBlock) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  std::string text;
  // With 15000 bytes read in more than one block, a length of 5000 and an exact round trip show
  // that no three-byte character was split where a block ended.
  for (int i = 0; i < 5000; ++i) text += "\xE2\x82\xAC";  // 15000 bytes
  std::fwrite(text.data(), 1, text.size(), file);
  std::rewind(file);
  const String loaded = String::Load(file);
  std::fclose(file);
  EXPECT_EQ(loaded.Length(), 5000);
  EXPECT_EQ(loaded.ToUtf8(), text);
}

}  // namespace
