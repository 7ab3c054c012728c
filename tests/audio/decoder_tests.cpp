// The sample decoders on whole, odd, truncated and corrupt files, and the
// loader built on them, which reads the files through the host. No sound
// device is involved.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "audio/decoder.h"
#include "host/glfw_game.h"
#include "runtime/runtime.h"
#include "wav_builder.h"

namespace {

// The fields start at -7, so a value the decoder never wrote stays distinct from one it set to 0.
// data holds exactly length * channels * bytesPerSample bytes.
struct Decoded {
  bool ok = false;
  int length = -7, channels = -7, bytesPerSample = -7, hertz = -7;
  std::string data;
};

using Decoder = unsigned char* (*)(FILE*, int*, int*, int*, int*);

// Writes the bytes to a temporary file and rewinds it, so the decoder reads from the start. On
// success it copies exactly the bytes the reported sizes cover and frees the decoder's block with
// std::free. For example, 4 frames of mono 16-bit sound copy 4 * 1 * 2 = 8 bytes.
Decoded Decode(Decoder decoder, const std::string& bytes) {
  FILE* f = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  Decoded d;
  unsigned char* samples = decoder(f, &d.length, &d.channels, &d.bytesPerSample, &d.hertz);
  std::fclose(f);
  if (samples) {
    d.ok = true;
    d.data.assign(reinterpret_cast<char*>(samples), size_t(d.length) * d.channels * d.bytesPerSample);
    std::free(samples);
  }
  return d;
}

// The defaults are mono, 16 bits and 22050 Hz. Each case overrides only what it varies.
WavLayout Pcm(std::string data, int channels = 1, int bits = 16, int hertz = 22050) {
  WavLayout layout;
  layout.channels = channels;
  layout.bits = bits;
  layout.hertz = hertz;
  layout.data = std::move(data);
  return layout;
}

// --- WAV -----------------------------------------------------------------------------------------
TEST(WavReaderTest, OneSecondOf16BitStereo) {
  // 44100 frames * 2 channels * 2 bytes = 176400. Checking the size first separates a Tone16
  // mistake from a decoder one.
  WavLayout layout = Pcm(Tone16(44100, 2, 44100), 2, 16, 44100);
  ASSERT_EQ(layout.data.size(), 176400u);
  Decoded d = Decode(LoadWAV, BuildWav(layout));
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.length, 44100);
  EXPECT_EQ(d.channels, 2);
  EXPECT_EQ(d.bytesPerSample, 2);
  EXPECT_EQ(d.hertz, 44100);
  EXPECT_EQ(d.data, layout.data);
}

// length and bytesPerSample are compared only when loads is true. Refused cases carry 0.
struct WavCase {
  const char* name;
  WavLayout layout;
  bool loads;
  int length;  // when it loads
  int bytesPerSample;
};

// gtest prints the case's name in failure messages instead of dumping the struct's bytes.
void PrintTo(const WavCase& c, std::ostream* os) { *os << c.name; }

// The layout is taken by value, so the shared kMono stays unchanged for the other cases.
WavLayout With(WavLayout layout, void (*change)(WavLayout&)) {
  change(layout);
  return layout;
}

class WavCaseTest : public ::testing::TestWithParam<WavCase> {};

TEST_P(WavCaseTest, LoadsOrIsRefused) {
  const WavCase& c = GetParam();
  Decoded d = Decode(LoadWAV, BuildWav(c.layout));
  ASSERT_EQ(d.ok, c.loads);
  if (!c.loads) return;
  EXPECT_EQ(d.length, c.length);
  EXPECT_EQ(d.bytesPerSample, c.bytesPerSample);
  // Only the decoded prefix is compared. For example, EightBitStereo keeps 8 of its 9 bytes.
  EXPECT_EQ(d.data, c.layout.data.substr(0, d.data.size()));
}

// 8 bytes of mono 16-bit sound, which is 4 frames: the length 4 the loading cases expect.
const WavLayout kMono = Pcm(std::string(8, '\x11'));

// Frame counts: TwentyFourBit is 12 / 3 = 4. EightBitStereo is 9 bytes / (2 channels * 1 byte) = 4
// with one byte left over. EmptyData loads with length 0. DataCutShort claims 9 bytes where 8 are
// present.
INSTANTIATE_TEST_SUITE_P(
    Files, WavCaseTest,
    ::testing::Values(
        WavCase{"Plain", kMono, true, 4, 2},
        WavCase{"ListAfterFmt", With(kMono, [](WavLayout& s) { s.afterFmt = Chunk("LIST", "info"); }), true, 4, 2},
        WavCase{"ListBeforeFmt", With(kMono, [](WavLayout& s) { s.beforeFmt = Chunk("LIST", "info"); }), false, 0, 0},
        WavCase{"OddChunkWithoutPadByte", With(kMono, [](WavLayout& s) { s.afterFmt = Chunk("junk", "abc"); }), true, 4,
                2},
        WavCase{"LongerFmtChunk", With(kMono, [](WavLayout& s) { s.fmtSize = 18; }), true, 4, 2},
        WavCase{"FloatingPoint", With(kMono, [](WavLayout& s) { s.format = 3; }), false, 0, 0},
        WavCase{"TwentyFourBit", Pcm(std::string(12, '\x22'), 1, 24), true, 4, 3},
        WavCase{"EightBitStereo", Pcm(std::string(9, '\x80'), 2, 8), true, 4, 1},
        WavCase{"NoChannels", Pcm(std::string(8, 'x'), 0, 16), false, 0, 0},
        WavCase{"FourBits", Pcm(std::string(8, 'x'), 1, 4), false, 0, 0}, WavCase{"EmptyData", Pcm(""), true, 0, 2},
        WavCase{"DataCutShort", With(kMono, [](WavLayout& s) { s.dataSize = 9; }), false, 0, 0},
        WavCase{"DataSizeNegative", With(kMono, [](WavLayout& s) { s.dataSize = 0xFFFFFFF0u; }), false, 0, 0},
        WavCase{"ChunkSizeHuge", With(kMono, [](WavLayout& s) { s.afterFmt = "LIST" + Le32(0xFFFFFFFFu) + "zz"; }),
                false, 0, 0},
        WavCase{"FmtSizeHuge", With(kMono, [](WavLayout& s) { s.fmtSize = 0xFFFFFFF0u; }), false, 0, 0}),
    [](const ::testing::TestParamInfo<WavCase>& info) { return info.param.name; });

// Each prefix of a file that loads whole is refused, from 0 bytes up to one byte short. The
// streamed size names the prefix that loaded.
TEST(WavReaderTest, EveryTruncationIsRefused) {
  const std::string whole = BuildWav(With(kMono, [](WavLayout& s) { s.afterFmt = Chunk("LIST", "info"); }));
  ASSERT_TRUE(Decode(LoadWAV, whole).ok);
  for (size_t size = 0; size < whole.size(); ++size) {
    EXPECT_FALSE(Decode(LoadWAV, whole.substr(0, size)).ok) << size;
  }
}

// Bytes 0-3 are the RIFF tag and bytes 8-11 the form type, so each copy changes only one of the
// two.
TEST(WavReaderTest, OtherHeadersAreRefused) {
  std::string wav = BuildWav(kMono);
  std::string notRiff = wav;
  notRiff.replace(0, 4, "RIFX");
  std::string notWave = wav;
  notWave.replace(8, 4, "AVI ");
  EXPECT_FALSE(Decode(LoadWAV, notRiff).ok);
  EXPECT_FALSE(Decode(LoadWAV, notWave).ok);
}

// --- Ogg Vorbis ----------------------------------------------------------------------------------
const std::string kToneOgg = LL_TONE_OGG;

// Besides the format, about 11025 frames are expected, with a tolerance of 64. A peak above 8000
// shows real sound rather than silence.
TEST(OggReaderTest, DecodesAllFramesAs16BitSamples) {
  Decoded d = Decode(LoadOGG, ReadFile(kToneOgg));
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.channels, 2);
  EXPECT_EQ(d.bytesPerSample, 2);
  EXPECT_EQ(d.hertz, 22050);
  EXPECT_NEAR(d.length, 11025, 64);  // half a second
  const int16_t* samples = reinterpret_cast<const int16_t*>(d.data.data());
  int peak = 0;
  // The 16-bit samples are read in place; d.data.size() / 2 is their count across both channels.
  for (size_t i = 0; i < d.data.size() / 2; ++i) peak = std::max(peak, std::abs(int(samples[i])));
  EXPECT_GT(peak, 8000);  // the tone was encoded at half of full scale
}

// Empty input and a WAV file are refused. Prefixes taken every 97 bytes either fail or decode no
// more frames than the whole file. XOR-ing every 53rd byte from offset 200 on may still decode,
// but to at most twice the whole length.
TEST(OggReaderTest, CorruptOrTruncatedFilesGiveNoneOrFewerFrames) {
  const std::string whole = ReadFile(kToneOgg);
  const int wholeLength = Decode(LoadOGG, whole).length;
  EXPECT_FALSE(Decode(LoadOGG, "").ok);
  EXPECT_FALSE(Decode(LoadOGG, BuildWav(kMono)).ok);
  for (size_t size = 0; size < whole.size(); size += 97) {
    Decoded d = Decode(LoadOGG, whole.substr(0, size));
    if (d.ok) {
      EXPECT_LE(d.length, wholeLength) << size;
    }
  }
  std::string flipped = whole;
  for (size_t i = 200; i < flipped.size(); i += 53) flipped[i] = char(flipped[i] ^ 0x5A);
  Decoded d = Decode(LoadOGG, flipped);
  if (d.ok) {
    EXPECT_LE(d.length, wholeLength * 2);
  }
}

// The comment header starts with packet type 3 and "vorbis" (7 bytes). A 32-bit vendor length, the
// vendor text and then the comment count follow. For example, with the header at 100 and a 20-byte
// vendor, vendorLength = 107 and count = 107 + 4 + 20 = 131.
TEST(OggReaderTest, CommentHeaderClaimingMoreThanItHoldsIsRefused) {
  const std::string whole = ReadFile(kToneOgg);
  const size_t comment = whole.find("\x03vorbis");
  ASSERT_NE(comment, std::string::npos);
  const size_t vendorLength = comment + 7;
  uint32_t vendor = 0;
  std::memcpy(&vendor, whole.data() + vendorLength, 4);
  const size_t count = vendorLength + 4 + vendor;
  // A count the decoder cannot allocate, a vendor text or a first comment
  // near 2^31 bytes: each would make the decoder crash or write past its memory.
  for (auto [at, value] : {std::pair<size_t, uint32_t>{count, 0x7FFFFFFFu},
                           {count, 0x40000000u},
                           {vendorLength, 0x7FFFFFFFu},
                           {vendorLength, 0xFFFFFFFFu}}) {
    // Each edit is made on a fresh copy, so every case changes only one field.
    std::string bad = whole;
    std::memcpy(&bad[at], &value, 4);
    EXPECT_FALSE(Decode(LoadOGG, bad).ok) << at << " " << value;
  }
  // One comment whose 32-bit length field, right after the count, claims 0x7FFFFFFF bytes.
  std::string manyComments = whole;
  const uint32_t one = 1;
  std::memcpy(&manyComments[count], &one, 4);
  const uint32_t huge = 0x7FFFFFFFu;
  std::memcpy(&manyComments[count + 4], &huge, 4);
  EXPECT_FALSE(Decode(LoadOGG, manyComments).ok);
}

// A file cut anywhere still opens and plays, only shorter, when its headers
// are whole: the check walks its pages and decodes it to its end instead. A
// changed byte in a page fails that page's checksum.
TEST(OggCheckTest, OnlyAWholeStreamPassesTheCheck) {
  // The ".ogg" name sends the bytes to the Ogg check. sampleBytes is filled but not compared here.
  const std::string whole = ReadFile(kToneOgg);
  const auto check = [](const std::string& bytes) {
    int64_t sampleBytes = 0;
    return gxtkCheckSound(String("tune.ogg"), reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()),
                          &sampleBytes);
  };
  std::string flipped = whole;
  // Flips the low bit 40 bytes before the end, inside the last page, whose checksum then fails.
  flipped[whole.size() - 40] = char(flipped[whole.size() - 40] ^ 0x01);
  const struct {
    const char* name;
    std::string bytes;
    gxtkSoundFault fault;
  } cases[] = {
      {"whole", whole, SOUND_FINE},
      {"cut at 10 %", whole.substr(0, whole.size() / 10), SOUND_UNREADABLE},
      {"cut at 50 %", whole.substr(0, whole.size() / 2), SOUND_UNREADABLE},
      {"cut at 90 %", whole.substr(0, whole.size() * 9 / 10), SOUND_UNREADABLE},
      {"one byte short", whole.substr(0, whole.size() - 1), SOUND_UNREADABLE},
      {"a byte changed near the end", flipped, SOUND_UNREADABLE},
      {"junk after the end", whole + "OggS", SOUND_UNREADABLE},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(check(c.bytes), c.fault) << c.name;
  }
  // The cuts past the headers are the ones the decoder alone would take.
  for (size_t size : {whole.size() * 9 / 10, whole.size() - 1}) {
    // The decoder accepts these two cuts even though the check above refuses them.
    EXPECT_TRUE(Decode(LoadOGG, whole.substr(0, size)).ok) << size;
  }
}

// --- The loader ----------------------------------------------------------------------------------
class AudioLoaderTest : public ::testing::Test {
 protected:
  // d.mp3 holds valid WAV bytes under an unknown extension. e.ogg holds WAV bytes under the Ogg
  // name.
  void SetUp() override {
    folder = MakeTempFolder();
    WriteFile(folder + "/a.wav", BuildWav(kMono));
    WriteFile(folder + "/b.WAV", BuildWav(kMono));
    WriteFile(folder + "/c.OGG", ReadFile(kToneOgg));
    WriteFile(folder + "/d.mp3", BuildWav(kMono));
    WriteFile(folder + "/e.ogg", BuildWav(kMono));  // a WAV file by the wrong name
  }
  // bytesPerSample and hertz are discarded. Only the result, length and channels reach the tests.
  unsigned char* Load(const std::string& name, int* length, int* channels) {
    int bytesPerSample = 0, hertz = 0;
    return gxtkLoadAudioData(String((folder + "/" + name).c_str()), length, channels, &bytesPerSample, &hertz);
  }

  ZoGame host;  // reads the files
  std::string folder;
};

// Upper-case extensions load. The mp3 name is refused despite valid WAV content. e.ogg fails
// because its WAV bytes go to the Ogg decoder. A missing file is refused.
TEST_F(AudioLoaderTest, ChoosesTheDecoderByTheExtensionInAnyCase) {
  struct Case {
    const char* name;
    bool loads;
    int channels;
  };
  for (const Case& c : {Case{"a.wav", true, 1}, Case{"b.WAV", true, 1}, Case{"c.OGG", true, 2}, Case{"d.mp3", false, 0},
                        Case{"e.ogg", false, 0}, Case{"missing.wav", false, 0}}) {
    int length = 0, channels = 0;
    unsigned char* data = Load(c.name, &length, &channels);
    EXPECT_EQ(data != nullptr, c.loads) << c.name;
    if (data) {
      EXPECT_EQ(channels, c.channels) << c.name;
    }
    std::free(data);
  }
}

// The counter rises by 8, the byte size of kMono's decoded data, and the std::free that follows
// does not lower it.
TEST_F(AudioLoaderTest, CountsTheDecodedBytesOutsideTheCollector) {
  const int before = gc_ext_new_bytes.load();
  int length = 0, channels = 0;
  unsigned char* data = Load("a.wav", &length, &channels);
  ASSERT_NE(data, nullptr);
  std::free(data);
  EXPECT_EQ(gc_ext_new_bytes.load() - before, 8);
}

// --- Limits --------------------------------------------------------------------------------------
// Sounds at and past the limits: the loader takes what lies within them, and
// the header check (which decodes nothing) says so from the headers alone. A
// file past the file limit is refused by the loader whatever its headers say.
TEST_F(AudioLoaderTest, SoundsPastTheLimitsAreRefused) {
  // Each case checks the headers with gxtkCheckSound and separately loads the file from disk. The
  // two results may differ.
  struct Case {
    const char* name;
    std::string (*bytes)();
    bool loads;
    gxtkSoundFault check;
  };
  const Case cases[] = {
      {"at_limit.wav", [] { return BuildWav(Pcm(std::string(SOUND_MAX_SAMPLE_BYTES, '\0'))); }, true, SOUND_FINE},
      {"past_limit.wav", [] { return BuildWav(Pcm(std::string(SOUND_MAX_SAMPLE_BYTES + 2, '\0'))); }, false,
       SOUND_TOO_LONG},
      {"large_file.wav",
       [] {
         // A LIST chunk of SOUND_MAX_FILE_BYTES pushes the file past the file limit while the
         // sample data stays 8 bytes. The check passes, and the loader refuses the file.
         return BuildWav(
             With(kMono, [](WavLayout& s) { s.afterFmt = Chunk("LIST", std::string(SOUND_MAX_FILE_BYTES, 'x')); }));
       },
       false, SOUND_FINE},
      {"tone.ogg", [] { return ReadFile(kToneOgg); }, true, SOUND_FINE},
      {"past_limit.ogg", [] { return ReadFile(LL_LONG_OGG); }, false, SOUND_TOO_LONG},
      {"cut_short.wav", [] { return BuildWav(With(kMono, [](WavLayout& s) { s.dataSize = 9; })); }, false,
       SOUND_UNREADABLE},
      {"tone.mp3", [] { return ReadFile(kToneOgg); }, false, SOUND_UNKNOWN_KIND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = c.bytes();
    const std::string path = WriteFile(folder + "/" + c.name, bytes);
    int64_t sampleBytes = 0;
    EXPECT_EQ(gxtkCheckSound(String(path.c_str()), reinterpret_cast<const unsigned char*>(bytes.data()),
                             int(bytes.size()), &sampleBytes),
              c.check);
    int length = 0, channels = 0;
    unsigned char* data = Load(c.name, &length, &channels);
    EXPECT_EQ(data != nullptr, c.loads);
    std::free(data);
    // Each file is removed after its case, so the oversized one does not stay in the folder.
    std::remove(path.c_str());
  }
}

}  // namespace
