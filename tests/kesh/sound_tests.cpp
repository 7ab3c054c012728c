// Effects over the 32-channel ring and the tune state machine, played through
// a real audio device on OpenAL Soft's null output. The device notes every
// call the framework makes before passing it on.
#include <unistd.h>

#include <sys/stat.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "audio/audio.h"
#include "runtime/containers.h"
#include "tests/kesh/core_fixture.h"

namespace keshtest {
namespace {

// Tests drive the framework's effect and tune functions through NotingAudio, which logs each
// device call as a Call (name, channel, value) and then hands it to gxtkAudio, so the tests check
// what reached the device. The suite setup selects OpenAL Soft's null driver, builds a temporary
// data tree holding generated WAV files under 523/sfx and common, and creates one device that
// every test shares. Each test's SetUp re-initialises audio, installs that device, empties its log
// and points the host at the tree as game 523. The device is closed and the tree deleted once,
// after the last test.
struct Call {
  std::string what;
  int channel;
  float value;
};

class NotingAudio : public gxtkAudio {
 public:
  // Every call in the order made; tests clear it before each step so that only the step's own
  // calls are checked.
  std::vector<Call> calls;
  // Path of the most recent PlayMusic as UTF-8; stopping or pausing does not reset it, so tests
  // clear it themselves.
  std::string music;

  int PlaySample(gxtkSample* sample, int channel, int flags) override {
    calls.push_back({"play", channel, static_cast<float>(flags)});
    return gxtkAudio::PlaySample(sample, channel, flags);
  }
  int StopChannel(int channel) override {
    calls.push_back({"stop", channel, 0});
    return gxtkAudio::StopChannel(channel);
  }
  int SetVolume(int channel, float volume) override {
    calls.push_back({"volume", channel, volume});
    return gxtkAudio::SetVolume(channel, volume);
  }
  int SetPan(int channel, float pan) override {
    calls.push_back({"pan", channel, pan});
    return gxtkAudio::SetPan(channel, pan);
  }
  int SetRate(int channel, float rate) override {
    calls.push_back({"rate", channel, rate});
    return gxtkAudio::SetRate(channel, rate);
  }
  int PlayMusic(String path, int flags) override {
    // Music calls carry no channel, so they log MUSIC_CHANNEL; the flags are logged as a float in
    // value.
    calls.push_back({"music", MUSIC_CHANNEL, static_cast<float>(flags)});
    music = path.ToUtf8();
    return gxtkAudio::PlayMusic(path, flags);
  }
  int StopMusic() override {
    calls.push_back({"stopmusic", MUSIC_CHANNEL, 0});
    return gxtkAudio::StopMusic();
  }
  int PauseMusic() override {
    calls.push_back({"pausemusic", MUSIC_CHANNEL, 0});
    return gxtkAudio::PauseMusic();
  }
  int ResumeMusic() override {
    calls.push_back({"resumemusic", MUSIC_CHANNEL, 0});
    return gxtkAudio::ResumeMusic();
  }
  int SetMusicVolume(float volume) override {
    calls.push_back({"musicvolume", MUSIC_CHANNEL, volume});
    return gxtkAudio::SetMusicVolume(volume);
  }

  // Copies the matching calls in their original order; the result is empty when none match.
  std::vector<Call> Named(const std::string& what) const {
    std::vector<Call> out;
    for (const Call& c : calls) {
      if (c.what == what) out.push_back(c);
    }
    return out;
  }
};

// Writes the low `bytes` bytes of v, least significant first; 8000 with 4 bytes gives 40 1F 00 00.
// With 2 bytes, -2000 cast to uint32 (0xFFFFF830) keeps F830, the 16-bit two's-complement sample.
void WriteLe(FILE* f, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) std::fputc(static_cast<int>((v >> (8 * i)) & 0xff), f);
}

// A tenth of a second of a quiet square wave, 16-bit mono at 8000 Hz.
void WriteWav(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  // An ASSERT in a void helper returns from WriteWav only; the test goes on without the file.
  ASSERT_NE(f, nullptr) << path;
  const int samples = 800;
  std::fwrite("RIFF", 1, 4, f);
  // RIFF size counts the 36 header bytes that follow this field plus the data: 36 + 800 * 2 =
  // 1636.
  WriteLe(f, 36 + samples * 2, 4);
  std::fwrite("WAVEfmt ", 1, 8, f);
  // The fmt chunk: 16 bytes, PCM format 1, one channel, 8000 Hz, 16000 bytes a second (8000 * 2),
  // 2-byte blocks, 16 bits.
  WriteLe(f, 16, 4);
  WriteLe(f, 1, 2);
  WriteLe(f, 1, 2);
  WriteLe(f, 8000, 4);
  WriteLe(f, 16000, 4);
  WriteLe(f, 2, 2);
  WriteLe(f, 16, 2);
  std::fwrite("data", 1, 4, f);
  WriteLe(f, samples * 2, 4);
  // The sign flips every 10 samples, so one period is 20 samples, 400 Hz at 8000 Hz.
  for (int i = 0; i < samples; ++i) WriteLe(f, (i / 10) % 2 ? 2000u : static_cast<uint32_t>(-2000), 2);
  std::fclose(f);
}

class SoundTest : public CoreTest {
 protected:
  static NotingAudio* audio;
  static std::string dir;

  static void SetUpTestSuite() {
    CoreTest::SetUpTestSuite();
    // Set before the device is created so that OpenAL Soft opens its null backend and no real
    // output is needed.
    setenv("ALSOFT_DRIVERS", "null", 1);
    char pattern[] = "/tmp/kesh-sound-XXXXXX";
    // mkdtemp fills in the XXXXXX of pattern in place, giving a fresh directory for this run.
    dir = mkdtemp(pattern);
    mkdir((dir + "/523").c_str(), 0755);
    mkdir((dir + "/523/sfx").c_str(), 0755);
    mkdir((dir + "/common").c_str(), 0755);
    // Only 005 and 012 in the game folder and 095 in common exist; the tests also ask for 070 and
    // 042, which are missing.
    WriteWav(dir + "/523/sfx/005.wav");
    WriteWav(dir + "/523/sfx/012.wav");
    WriteWav(dir + "/common/095.wav");
    audio = new NotingAudio;
  }

  static void TearDownTestSuite() {
    audio->Close();
    std::filesystem::remove_all(dir);
  }

  void SetUp() override {
    CoreTest::SetUp();
    zoInit_audio();
    zo_audio_SetAudioDevice(audio);
    // Cleared after installing the device, so that calls made by initialisation and installation
    // are not counted by the tests.
    audio->calls.clear();
    host->dataDir = dir;
    zo_kesh_KESH_GameNum = 523;
    // Restores the default settings; the volume cases below rely on the default setting of 7.
    zo_kesh_SetDefaults();
    gc_mark();
  }
};

NotingAudio* SoundTest::audio = nullptr;
std::string SoundTest::dir;

TEST_F(SoundTest, EffectFilesAreNamedByNumber) {
  struct Case {
    int slot, number;
    const char* file;  // nullptr: nothing opened
    bool loaded;
  };
  // The file number, the slot's own when it is -1, picks the folder: 5, 12 and 42 are read from
  // 523/sfx, 70 and 95 from common. Number 100 and slot 100 open nothing. A missing file (070,
  // 042) is still opened but leaves the slot empty.
  const Case cases[] = {
      {5, -1, "523/sfx/005.wav", true}, {3, 70, "common/070.wav", false},  {4, 42, "523/sfx/042.wav", false},
      {95, -1, "common/095.wav", true}, {12, 12, "523/sfx/012.wav", true}, {6, 100, nullptr, false},
      {100, 5, nullptr, false},
  };
  for (const Case& c : cases) {
    host->opened.clear();
    zo_kesh_LoadSFX(c.slot, c.number);
    if (c.file) {
      ASSERT_EQ(host->opened.size(), 1u) << c.slot << "/" << c.number;
      EXPECT_EQ(host->opened[0], c.file);
    } else {
      EXPECT_TRUE(host->opened.empty()) << c.slot << "/" << c.number;
    }
    // Slot 100 lies past the table, so its contents are checked only for slots below
    // KESH_SFX_SLOTS.
    if (c.slot < KESH_SFX_SLOTS) {
      EXPECT_EQ(zo_kesh_KESH_SFX[c.slot] != nullptr, c.loaded) << c.slot;
    }
  }
  // Loading a missing file empties a loaded slot.
  zo_kesh_LoadSFX(5, 42);
  EXPECT_EQ(zo_kesh_KESH_SFX[5], nullptr);
}

TEST_F(SoundTest, EffectsTakeTheNextChannelOfTheRing) {
  zo_kesh_LoadSFX(5, -1);
  for (int i = 0; i < 33; ++i) zo_kesh_PlaySFX(5);
  const std::vector<Call> plays = audio->Named("play");
  const std::vector<Call> stops = audio->Named("stop");
  ASSERT_EQ(plays.size(), 33u);
  ASSERT_EQ(stops.size(), 33u);
  // Each effect stops its channel and then plays on it, starting at channel 1: effect i goes to (i
  // + 1) % 32, so the 32nd takes channel 0 and the 33rd wraps round to 1.
  for (int i = 0; i < 33; ++i) {
    EXPECT_EQ(plays[i].channel, (i + 1) % 32) << "effect " << i + 1;
    EXPECT_EQ(stops[i].channel, plays[i].channel);
  }
  EXPECT_EQ(plays[32].channel, plays[0].channel) << "the 33rd reuses the first's channel";
  // The 33rd effect is the only one not stopped afterwards, and KESH_LChan is left at its channel.
  EXPECT_EQ(audio->ChannelState(1), CHANNEL_PLAYING);
  EXPECT_EQ(zo_kesh_KESH_LChan, 1);
}

TEST_F(SoundTest, PitchIsRandomForTheGamesOwnSlotsAndAlwaysDrawn) {
  zo_kesh_LoadSFX(95, -1);
  zo_kesh_LoadSFX(12, -1);
  struct Case {
    int slot;
    float low, high;
  };
  // The common slot 95 always plays at rate 1. The game's slot 12 draws a rate in 0.7..1.3, played
  // twice to see a second draw. Slot 40 was never loaded.
  const Case cases[] = {{95, 1, 1}, {12, 0.7f, 1.3f}, {12, 0.7f, 1.3f}, {40, 0, 0}};
  for (const Case& c : cases) {
    audio->calls.clear();
    const uint32_t seed = static_cast<uint32_t>(zo_random_Seed);
    zo_kesh_PlaySFX(c.slot);
    // One step of the seed's LCG (seed * 1664525 + 1013904223, mod 2^32) is taken on every play,
    // even at a fixed rate or from an empty slot, so later draws do not depend on which slot
    // played.
    EXPECT_EQ(static_cast<uint32_t>(zo_random_Seed), seed * 1664525u + 1013904223u) << "slot " << c.slot;
    const std::vector<Call> rates = audio->Named("rate");
    // A zero upper bound marks the empty slot: no device call at all, not even a stop.
    if (c.high == 0) {
      EXPECT_TRUE(audio->calls.empty()) << "an empty slot plays nothing";
      continue;
    }
    ASSERT_EQ(rates.size(), 1u);
    EXPECT_GE(rates[0].value, c.low);
    EXPECT_LE(rates[0].value, c.high);
  }
  audio->calls.clear();
  zo_kesh_PlaySFX(12, 9, 1, 0);  // a given rate is clamped to 0.4..3
  zo_kesh_PlaySFX(12, 0.1f, 1, 0);
  const std::vector<Call> rates = audio->Named("rate");
  ASSERT_EQ(rates.size(), 2u);
  // 9 is clamped to 3 and 0.1 to 0.4.
  EXPECT_EQ(rates[0].value, 3);
  EXPECT_FLOAT_EQ(rates[1].value, 0.4f);
}

TEST_F(SoundTest, VolumeAndPanFollowTheSettings) {
  zo_kesh_LoadSFX(5, -1);
  struct Case {
    int setting;
    float volume, pan;
    int storedSetting;
    float sentVolume, sentPan;
  };
  // Setting 7 at volume 1 sends 0.693. Setting 12 is stored back as 10 and sends the given 0.5. A
  // negative volume sends 0. Pan is clamped to -1..1.
  const Case cases[] = {
      {7, 1, 0, 7, 0.99f * 0.7f, 0},
      {0, 1, 0, 0, 0, 0},  // silent, but a channel is still used
      {12, 0.5f, -2, 10, 0.5f, -1},
      {5, -1, 3, 5, 0, 1},
  };
  for (const Case& c : cases) {
    audio->calls.clear();
    zo_kesh_KESH_Set[SET_SOUND_VOLUME] = c.setting;
    const int before = zo_kesh_KESH_LChan;
    zo_kesh_PlaySFX(5, 1, c.volume, c.pan);
    // The ring advances even when the effect is silent.
    EXPECT_EQ(zo_kesh_KESH_LChan, (before + 1) % 32);
    EXPECT_EQ(zo_kesh_KESH_Set[SET_SOUND_VOLUME], c.storedSetting);
    const std::vector<Call> volumes = audio->Named("volume");
    const std::vector<Call> pans = audio->Named("pan");
    ASSERT_EQ(volumes.size(), 1u);
    EXPECT_NEAR(volumes[0].value, c.sentVolume, 1e-6) << "setting " << c.setting;
    EXPECT_FLOAT_EQ(pans[0].value, c.sentPan);
  }
}

TEST_F(SoundTest, TuneStateMachine) {
  zo_kesh_PlayTune(String("Temple"), KESH_TUNE_LOOP);
  EXPECT_EQ(zo_kesh_KESH_MusicPlaying, KESH_TUNE_PLAYING);
  // The path is built from the game number and the tune name with ".ogg".
  EXPECT_EQ(audio->music, "velk://data/523/sfx/Temple.ogg");
  EXPECT_TRUE(zo_kesh_KESH_LastTune == String("Temple"));
  const std::vector<Call> volumes = audio->Named("musicvolume");
  ASSERT_EQ(volumes.size(), 1u);
  // The default music setting 7 gives 7 * 0.0999.
  EXPECT_FLOAT_EQ(volumes[0].value, 7 * 0.0999f);

  struct Step {
    int (*op)();
    int state;
    const char* call;  // nullptr: no device call
  };
  // Pause acts only while playing and resume only while paused, each with exactly one device call.
  // Repeating either makes no call, and once stopped neither changes the state.
  const Step steps[] = {
      {zo_kesh_PauseTune, KESH_TUNE_PAUSED, "pausemusic"},    {zo_kesh_PauseTune, KESH_TUNE_PAUSED, nullptr},
      {zo_kesh_ResumeTune, KESH_TUNE_PLAYING, "resumemusic"}, {zo_kesh_ResumeTune, KESH_TUNE_PLAYING, nullptr},
      {zo_kesh_StopTune, KESH_TUNE_STOPPED, "stopmusic"},     {zo_kesh_ResumeTune, KESH_TUNE_STOPPED, nullptr},
      {zo_kesh_PauseTune, KESH_TUNE_STOPPED, nullptr},
  };
  for (const Step& s : steps) {
    audio->calls.clear();
    s.op();
    EXPECT_EQ(zo_kesh_KESH_MusicPlaying, s.state);
    if (s.call) {
      ASSERT_FALSE(audio->calls.empty());
      // The expected call must come first and be made only once in the step.
      EXPECT_EQ(audio->calls[0].what, s.call);
      EXPECT_EQ(audio->Named(s.call).size(), 1u);
    } else {
      EXPECT_TRUE(audio->calls.empty());
    }
  }

  // "-1" restarts the last tune; a tune already playing is stopped first.
  zo_kesh_PlayTune(String("Temple"), KESH_TUNE_LOOP);
  audio->calls.clear();
  audio->music.clear();
  // "-1" replays KESH_LastTune; since Temple is playing, a stop is sent before the music call.
  zo_kesh_PlayTune(String("-1"), KESH_TUNE_LOOP);
  ASSERT_FALSE(audio->calls.empty());
  EXPECT_EQ(audio->calls[0].what, "stopmusic");
  EXPECT_EQ(audio->Named("music").size(), 1u);
  EXPECT_EQ(audio->music, "velk://data/523/sfx/Temple.ogg");

  audio->calls.clear();
  // An empty name makes no call and leaves the tune playing.
  zo_kesh_PlayTune(String(), KESH_TUNE_LOOP);
  EXPECT_TRUE(audio->calls.empty());
  EXPECT_EQ(zo_kesh_KESH_MusicPlaying, KESH_TUNE_PLAYING);
}

TEST_F(SoundTest, MusicVolumeIsReappliedEveryUpdate) {
  struct Case {
    int setting;
    int stored;
    float volume;
  };
  // The setting is clamped to 0..10, stored back and sent as setting * 0.0999: 12 becomes 10 and
  // sends 0.999, -4 becomes 0 and sends 0.
  const Case cases[] = {{0, 0, 0}, {1, 1, 0.0999f}, {10, 10, 0.999f}, {12, 10, 0.999f}, {-4, 0, 0}};
  for (const Case& c : cases) {
    audio->calls.clear();
    zo_kesh_KESH_Set[SET_MUSIC_VOLUME] = c.setting;
    // Every update sends one music volume, even when neither the tune nor the setting changed.
    zo_kesh_UpdateWorld();
    EXPECT_EQ(zo_kesh_KESH_Set[SET_MUSIC_VOLUME], c.stored);
    const std::vector<Call> volumes = audio->Named("musicvolume");
    ASSERT_EQ(volumes.size(), 1u);
    EXPECT_FLOAT_EQ(volumes[0].value, c.volume);
  }
}

}  // namespace
}  // namespace keshtest
