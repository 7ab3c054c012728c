// Drawing state, recording operations, the text layout, the string helpers
// and the random helpers, read back from the drawing list being built.
#include <cmath>
#include <cstdint>

#include "runtime/containers.h"
#include "tests/kesh/core_fixture.h"

namespace keshtest {
namespace {

class DrawTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    // The draw state is reset after the framework's start values, and the font goes in afterwards
    // so that Text has cells to draw.
    zo_kesh_ResetDraw();
    UseFont();
  }
  static int Text(float x, float y, const char16_t* s, float alignX = 0, float alignY = 0, float phase = 0,
                  float amp = 0) {
    return zo_kesh_Text(x, y, String(s), alignX, alignY, phase, amp);
  }
};

TEST_F(DrawTest, HiIsLaidOutAfterTheLeadingSpace) {
  // H sits at 100 + 24 leading and i at 124 + 22. The returned 157 is the x where the text ends.
  EXPECT_EQ(Text(100, 50, u"Hi"), 157);
  const std::vector<Command> glyphs = RecordsFrom(0);
  ASSERT_EQ(glyphs.size(), 2u);
  EXPECT_EQ(glyphs[0].code, KESH_CMD_IMAGE);
  EXPECT_EQ(glyphs[0].slot, 99);
  EXPECT_FLOAT_EQ(glyphs[0].x, 124);
  EXPECT_FLOAT_EQ(glyphs[0].y, 72);  // the 44-unit band's top at y
  EXPECT_EQ(glyphs[0].frame, 'H' - 32);
  EXPECT_FLOAT_EQ(glyphs[1].x, 146);
  EXPECT_EQ(glyphs[1].frame, 'i' - 32);
}

TEST_F(DrawTest, AlignmentsUseTheWidthWithoutTheLastCharacter) {
  struct Case {
    float alignX, alignY, size;
    const char16_t* text;
    float firstX, firstY;
  };
  // The width excludes the last character. For "Hi" that is 24 + 22 = 46, so centring starts at
  // 100 - 23 = 77 and right alignment at 100 - 46 = 54, with the first glyph 24 further on. alignY
  // 1 and 2 raise the 44-unit band by 22 and by 44. Size 0.5 halves everything: "!!!!" is 24 wide,
  // so it starts at 76 with its glyph 12 later, and its band centre is at 61.
  const Case cases[] = {
      {1, 0, 1, u"Hi", 77 + 24, 72},  // w = 24 + 22
      {2, 0, 1, u"Hi", 54 + 24, 72},       {0, 1, 1, u"Hi", 124, 50},
      {0, 2, 1, u"Hi", 124, 28},           {2, 0, 0.5f, u"!!!!", 76 + 12, 61},  // running width 12, 16, 20, 24
      {1, 1, 2, u"ab", 100 - 46 + 48, 50},                                      // w = 48 + 44
  };
  for (const Case& c : cases) {
    // Resetting the record count makes At(0) this case's first glyph.
    zo_kesh_Sprtup = 0;
    zo_kesh_SetSize(c.size, c.size);
    Text(100, 50, c.text, c.alignX, c.alignY);
    ASSERT_GE(zo_kesh_Sprtup, 1);
    EXPECT_FLOAT_EQ(At(0).x, c.firstX) << "alignX " << c.alignX << " size " << c.size;
    EXPECT_FLOAT_EQ(At(0).y, c.firstY) << "alignY " << c.alignY;
  }
}

TEST_F(DrawTest, ButtonEscapesFollowTheInputMethod) {
  struct Case {
    int method;
    int clock;
    char16_t letter;
    int cell;
  };
  // The method, the letter and the clock together choose the cell. A joypad J is 109 at clock 1000
  // but 96 at 1250, which is also what the pointer method gives. A keyboard Z draws 'Z' + 16, and
  // a joypad Z draws 'Z'.
  const Case cases[] = {
      {KESH_METHOD_KEYBOARD, 1000, u'J', 112},      {KESH_METHOD_JOYPAD, 1000, u'J', 109},
      {KESH_METHOD_JOYPAD, 1199, u'U', 110},        {KESH_METHOD_JOYPAD, 1250, u'J', 96},
      {KESH_METHOD_POINTER, 1000, u'J', 96},        {KESH_METHOD_JOYPAD, 1000, u'Q', 102},
      {KESH_METHOD_JOYPAD, 1000, u'W', 104},        {KESH_METHOD_KEYBOARD, 1000, u'D', 124},
      {KESH_METHOD_KEYBOARD, 1000, u'Z', 'Z' + 16}, {KESH_METHOD_JOYPAD, 1000, u'Z', 'Z'},
  };
  for (const Case& c : cases) {
    zo_kesh_Sprtup = 0;
    zo_kesh_KeyPadMouse = c.method;
    host->clock = c.clock;
    const char16_t text[] = {0xAC, c.letter, 0};
    // An escape and its letter advance 56 and leave one record.
    EXPECT_EQ(Text(100, 50, text), 100 + 24 + 56);
    ASSERT_EQ(zo_kesh_Sprtup, 1);
    EXPECT_EQ(At(0).frame, c.cell) << "method " << c.method << " letter " << static_cast<char>(c.letter);
  }
  // The width counts an escape as 30 and skips its letter.
  zo_kesh_Sprtup = 0;
  Text(100, 50, u"\u00acJx", 2, 0);
  // The width without x is 24 + 30 = 54, so right alignment starts at 46 and the first glyph sits
  // at 70.
  EXPECT_FLOAT_EQ(At(0).x, 100 - 54 + 24);
}

TEST_F(DrawTest, LineBreaksStartBelowTheFirstLine) {
  // In the C++ literal, \\n is a backslash followed by n, which the layout reads as a line break.
  // Each break moves down 38 units.
  Text(100, 50, u"A\\nB\\nC");
  const std::vector<Command> glyphs = RecordsFrom(0);
  ASSERT_EQ(glyphs.size(), 3u);
  EXPECT_FLOAT_EQ(glyphs[0].x, 124);
  EXPECT_NEAR(glyphs[1].x, 138, 1e-3);
  EXPECT_NEAR(glyphs[1].y, 72 + 38, 1e-3);
  EXPECT_NEAR(glyphs[2].x, 138, 1e-3);
  EXPECT_NEAR(glyphs[2].y, 72 + 76, 1e-3);
  // A backslash without n is an ordinary character.
  zo_kesh_Sprtup = 0;
  // A backslash without n draws like any other character, so there are two glyphs of 22 each.
  EXPECT_EQ(Text(100, 50, u"\\x"), 100 + 24 + 22 + 22);
  EXPECT_EQ(zo_kesh_Sprtup, 2);
}

TEST_F(DrawTest, SpecialCharactersAndFonts) {
  struct Case {
    const char16_t* text;
    int n;
    int result;
    int records;
  };
  const char16_t withNull[] = {u'H', 0, u'i'};
  const char16_t high[] = {u'H', 150, 233};
  const char16_t trailingEscape[] = {u'H', 0xAC};
  const Case cases[] = {
      {withNull, 3, 157, 2},             // code 0 is skipped without moving
      {high, 3, 124 + 22 + 28 + 28, 2},  // 150 draws cell 118; 233 is never drawn
      {trailingEscape, 2, 146, 1},
  };
  for (const Case& c : cases) {
    zo_kesh_Sprtup = 0;
    // TextUnits takes an explicit count so that the embedded 0 reaches the layout. Code 150 and
    // code 233 each advance 28. A trailing 0xAC has no letter and adds nothing after H.
    EXPECT_EQ(zo_kesh_TextUnits(100, 50, c.text, c.n, 0, 0, 0, 0), c.result);
    EXPECT_EQ(zo_kesh_Sprtup, c.records);
  }

  // The wide font slot counts every character 64 and advances 60.
  zo_kesh_Sprtup = 0;
  UseFont(KESH_WIDE_FONT_SLOT);
  EXPECT_EQ(Text(100, 50, u"Hi", 1, 0), 36 + 180);
  EXPECT_FLOAT_EQ(At(0).x, 96);

  // A font slot that cannot be drawn advances without records; no font does nothing.
  zo_kesh_Sprtup = 0;
  // Slot 120 still lays out as slot 99 does, returning 157, but it records nothing. Font 0 returns
  // 0.
  UseFont(120);
  EXPECT_EQ(Text(100, 50, u"Hi"), 157);
  EXPECT_EQ(zo_kesh_Sprtup, 0);
  zo_kesh_KESH_Font = 0;
  EXPECT_EQ(Text(100, 50, u"Hi"), 0);
}

TEST_F(DrawTest, GlyphsOffScreenAreCulledAndWavesMoveThem) {
  // At x = -400 the text still returns -400 + 57, although both glyphs are culled.
  EXPECT_EQ(Text(-400, 50, u"Hi"), -343);
  EXPECT_EQ(zo_kesh_Sprtup, 0);
  Text(900, 50, u"Hi");  // H at 924 lies inside the 128-unit margin, i at 946 not
  EXPECT_EQ(zo_kesh_Sprtup, 1);

  zo_kesh_Sprtup = 0;
  Text(100, 50, u"Hi", 0, 0, 10, 4);
  // The wave offset is amp * sin((x * 0.5 + phase) degrees), taken at the glyph's x of 124. A
  // negative amplitude gives no offset at all.
  EXPECT_NEAR(At(0).y, 72 + 4 * std::sin((124 * 0.5 + 10) * 3.14159265 / 180), 1e-4);
  zo_kesh_Sprtup = 0;
  Text(100, 50, u"Hi", 0, 0, 10, -4);
  EXPECT_FLOAT_EQ(At(0).y, 72);
}

TEST_F(DrawTest, RotatedTextRunsAlongTheRotation) {
  zo_kesh_SetRot(90);
  // Under a 90-degree rotation the first glyph stands at x 122, and the second glyph's y is 15
  // less than the first's. Each record carries the rotation.
  EXPECT_EQ(Text(100, 50, u"Hi"), 122);
  ASSERT_EQ(zo_kesh_Sprtup, 2);
  EXPECT_NEAR(At(0).x, 122, 1e-3);
  EXPECT_NEAR(At(0).y, 33, 1e-3);
  EXPECT_NEAR(At(1).y, 18, 1e-3);
  EXPECT_EQ(At(0).raw[DS_ROTATION], 90);
}

TEST_F(DrawTest, DrawImgChecksTheSlotAndReducesTheFrame) {
  // Slots 0 and 100 are refused. Slot 99's frame 130 reduces to 2 within its 128 cells, -3 is
  // kept, and slot 5 has no frame count, so its frame becomes 0.
  zo_kesh_DrawImg(0, 1, 2, 0);
  zo_kesh_DrawImg(100, 1, 2, 0);
  EXPECT_EQ(zo_kesh_Sprtup, 0);
  zo_kesh_DrawImg(99, 1, 2, 130);
  zo_kesh_DrawImg(99, 1, 2, -3);
  zo_kesh_DrawImg(5, 1, 2, 7);  // no frame count yet: frame 0
  ASSERT_EQ(zo_kesh_Sprtup, 3);
  EXPECT_EQ(At(0).frame, 2);
  EXPECT_EQ(At(0).x, 1);
  EXPECT_EQ(At(0).y, 2);
  EXPECT_EQ(At(1).frame, -3);
  EXPECT_EQ(At(2).frame, 0);
}

TEST_F(DrawTest, ShapesAndBlendRecords) {
  zo_kesh_Rect(100, 100, 40, 20, 1, 1);
  zo_kesh_Rect(100, 100, 40, 20, 2, 0);
  zo_kesh_Line(1, 2, 3, 4);
  zo_kesh_Blend(0);
  zo_kesh_Blend(2);
  zo_kesh_Blend(3);
  zo_kesh_Blend(1);
  const std::vector<Command> r = RecordsFrom(0);
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[0].code, KESH_CMD_RECT);
  // Mode 1 centres the rectangle: 100 - 40 / 2 = 80 and 100 - 20 / 2 = 90. Mode 2 takes x back by
  // the full width to 60 and keeps y. The four Blend calls leave two records, for modes 3 and 1.
  EXPECT_EQ(r[0].x, 80);
  EXPECT_EQ(r[0].y, 90);
  EXPECT_EQ(r[0].raw[13], 40);
  EXPECT_EQ(r[0].raw[14], 20);
  EXPECT_EQ(r[1].x, 60);
  EXPECT_EQ(r[1].y, 100);
  EXPECT_EQ(r[2].code, KESH_CMD_LINE);
  EXPECT_EQ(r[2].raw[14], 4);
  EXPECT_EQ(r[3].code, KESH_CMD_BLEND);
  EXPECT_EQ(r[3].raw[11], 3);
  EXPECT_EQ(r[4].raw[11], 1);
}

TEST_F(DrawTest, DrawingStateSetters) {
  const Array<float>& s = zo_kesh_KESH_DrawStyle;
  // An omitted y scale copies the x scale.
  zo_kesh_SetSize(2, KESH_OMITTED);
  EXPECT_EQ(s[DS_SCALE_X], 2);
  EXPECT_EQ(s[DS_SCALE_Y], 2);
  // The components are clamped to 0..255, so 300 becomes 255 and -5 becomes 0. The second call's
  // KESH_KEEP_ALPHA leaves the 0.5 set by the first.
  zo_kesh_SetCol(300, -5, 100, 0.5f);
  zo_kesh_SetCol(300, -5, 100, KESH_KEEP_ALPHA);
  EXPECT_EQ(s[DS_RED], 255);
  EXPECT_EQ(s[DS_GREEN], 0);
  EXPECT_EQ(s[DS_BLUE], 100);
  EXPECT_EQ(s[DS_ALPHA], 0.5f);
  zo_kesh_SetCol(0, 0, 0, 7);
  EXPECT_EQ(s[DS_ALPHA], 1);
  zo_kesh_Alpha(-1);
  EXPECT_EQ(s[DS_ALPHA], 0);

  struct InkCase {
    int colour;
    float brightness;
    float r, g, b;
  };
  // Brightness scales and clamps: colour 1 at 2 gives (255, 51, 51), and a brightness of -1 gives
  // black. Colour 10 gives the same grey as colour 0.
  const InkCase inks[] = {
      {3, 1, 255, 255, 25.5f},     {1, 2, 255, 51, 51},          {7, 1, 127.5f, 25.5f, 255},
      {0, 1, 76.5f, 76.5f, 76.5f}, {10, 1, 76.5f, 76.5f, 76.5f}, {9, -1, 0, 0, 0},
  };
  for (const InkCase& c : inks) {
    zo_kesh_Ink(c.colour, c.brightness);
    EXPECT_FLOAT_EQ(s[DS_RED], c.r) << "colour " << c.colour;
    EXPECT_FLOAT_EQ(s[DS_GREEN], c.g) << "colour " << c.colour;
    EXPECT_FLOAT_EQ(s[DS_BLUE], c.b) << "colour " << c.colour;
  }

  // InkRot with angle 0 gives (255, 63.75, 63.75). BGRot with 120 gives (63.75, 63.75, 255) into
  // the clear-target colour, and it sets the clear alpha to 1.
  zo_kesh_InkRot(0, 1, 1);
  EXPECT_FLOAT_EQ(s[DS_RED], 255);
  EXPECT_NEAR(s[DS_GREEN], 63.75f, 1e-3);
  EXPECT_NEAR(s[DS_BLUE], 63.75f, 1e-3);
  zo_kesh_BGRot(120, 1, 1);
  EXPECT_NEAR(s[DS_CLS_TARGET_RED], 63.75f, 1e-3);
  EXPECT_NEAR(s[DS_CLS_TARGET_RED + 1], 63.75f, 1e-3);
  EXPECT_FLOAT_EQ(s[DS_CLS_TARGET_RED + 2], 255);
  EXPECT_EQ(s[DS_CLS_ALPHA], 1);
}

TEST_F(DrawTest, ImagePathsFollowTheSlotNumber) {
  zo_kesh_KESH_GameNum = 523;
  // Slots 5 and 69 load from the game number's folder, and slots 70 and 99 load from common.
  EXPECT_TRUE(zo_kesh_ImagePath(5, String("gfx")) == String("523/gfx.png"));
  EXPECT_TRUE(zo_kesh_ImagePath(69, String("logo")) == String("523/logo.png"));
  EXPECT_TRUE(zo_kesh_ImagePath(70, String("part-shapefull")) == String("common/part-shapefull.png"));
  EXPECT_TRUE(zo_kesh_ImagePath(99, String("bandwidth")) == String("common/bandwidth.png"));
}

TEST_F(DrawTest, StringHelpers) {
  struct Case {
    String got;
    const char* expected;
  };
  // rstr pads on the left with the fill and keeps the rightmost characters. A length of 0 gives
  // empty text, and 60 yields only 25 characters. Left and Right clamp their counts to 0 and the
  // text's length.
  const Case cases[] = {
      {zo_kesh_rstr(String("7"), 3, String("0")), "007"},
      {zo_kesh_rstr(String("12345"), 3, String("0")), "345"},
      {zo_kesh_rstr(String("7"), 0, String("0")), ""},
      {zo_kesh_rstr(String("7"), 60, String("0")), "0000000000000000000000007"},
      {zo_kesh_Left(String("hello"), 2), "he"},
      {zo_kesh_Left(String("hi"), 5), "hi"},
      {zo_kesh_Left(String("hi"), -1), ""},
      {zo_kesh_Right(String("hello"), 2), "lo"},
      {zo_kesh_Right(String("hi"), 5), "hi"},
      {zo_kesh_Right(String("hi"), 0), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got.ToUtf8(), c.expected);

  const int numbers[] = {0, 42, -7, 2147483647, -2147483647 - 1};
  for (int v : numbers) {
    char16_t units[KESH_INT_TEXT_MAX];
    // IntUnits writes into a buffer of KESH_INT_TEXT_MAX units and returns the count used. The
    // test checks it against String(v) up to both int extremes.
    const int n = zo_kesh_IntUnits(v, units);
    EXPECT_EQ(String(units, n).ToUtf8(), String(v).ToUtf8());
  }
}

uint32_t Advance(uint32_t seed, int steps) {
  // The same step as the runtime's generator. Arithmetic wraps modulo 2^32 because seed is
  // unsigned.
  for (int i = 0; i < steps; ++i) seed = seed * 1664525u + 1013904223u;
  return seed;
}

TEST_F(DrawTest, SeedRndAdvancesTwentyOneSteps) {
  zo_kesh_SeedRnd(7);
  EXPECT_EQ(zo_kesh_KESH_Seed, 7);
  // SeedRnd stores the given seed but starts the generator 21 steps past it. -1 is taken as
  // 0xFFFFFFFF, and KESH_SEED_FROM_CLOCK takes the host's Millisecs.
  EXPECT_EQ(static_cast<uint32_t>(zo_random_Seed), Advance(7, 21));
  zo_kesh_SeedRnd(-1);
  EXPECT_EQ(static_cast<uint32_t>(zo_random_Seed), Advance(0xFFFFFFFFu, 21));
  host->clock = 4321;
  zo_kesh_SeedRnd(KESH_SEED_FROM_CLOCK);
  EXPECT_EQ(zo_kesh_KESH_Seed, 4321);
  EXPECT_EQ(static_cast<uint32_t>(zo_random_Seed), Advance(4321, 21));
}

TEST_F(DrawTest, RandCoversItsRangeInclusive) {
  int seen[17] = {};
  // 20000 draws from an inclusive range of 16 values must reach both ends. A value outside the
  // range stops the loop before it can index seen.
  for (int i = 0; i < 20000; ++i) {
    const int v = zo_kesh_Rand(0, 15);
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 15);
    ++seen[v];
  }
  for (int v = 0; v <= 15; ++v) EXPECT_GT(seen[v], 0) << v;
  const int seed = zo_random_Seed;
  // A one-value range returns that value and still advances the generator by exactly one step.
  EXPECT_EQ(zo_kesh_Rand(5, 5), 5);
  EXPECT_EQ(static_cast<uint32_t>(zo_random_Seed), Advance(static_cast<uint32_t>(seed), 1));
}

}  // namespace
}  // namespace keshtest
