// Shared by the sound-device tests: a host that reads the sound files, a
// fixture that opens OpenAL Soft on the output its configuration names, and a
// folder of small generated sound files.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "audio/audio.h"
#include "audio/device.h"
#include "host/glfw_game.h"
#include "runtime/runtime.h"
#include "wav_builder.h"

constexpr int SOUND_HERTZ = 22050;
constexpr int SOUND_TIMEOUT_MS = 3000;

// OpenAL Soft's configuration is read once per process, when the first
// device opens: each test program sets it up before that.
inline void UseNullOutput() { ::setenv("ALSOFT_DRIVERS", "null", 1); }

inline std::string WriteConfig(const std::string& folder, const std::string& text) {
  const std::string path = WriteFile(folder + "/alsoft.conf", text);
  ::setenv("ALSOFT_CONF", path.c_str(), 1);
  return path;
}

class SoundTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder = MakeTempFolder();
    // 20 ms: over almost at once. 2 s: still playing during any test step.
    WriteFile(folder + "/blip.wav", Wav(SOUND_HERTZ / 50));
    WriteFile(folder + "/long.wav", Wav(SOUND_HERTZ * 2));
    WriteFile(folder + "/deep.wav", BuildWav([] {
                WavLayout s;
                s.bits = 24;
                s.data = std::string(300, '\x10');
                return s;
              }()));
  }

  void SetUp() override {
    zoInit_runtime();
    zoInit_audio();
    // What earlier tests left is destroyed now, so that their samples cannot
    // queue buffer names of a closed device for this one to delete.
    gxtkAudio::audio = nullptr;
    DrainCollector();
    discarded.clear();
    audio = new gxtkAudio();
    zo_audio_SetAudioDevice(audio);
    ASSERT_NE(audio->alContext, nullptr) << "OpenAL Soft did not start";
  }
  void TearDown() override { audio->Close(); }

  static std::string Wav(int frames) {
    WavLayout layout;
    layout.hertz = SOUND_HERTZ;
    layout.data = Tone16(frames, 1, SOUND_HERTZ);
    return BuildWav(layout);
  }
  static String Path(const char* name) { return String((folder + "/" + name).c_str()); }

  gxtkSample* Load(const char* name) { return audio->LoadSample(Path(name)); }

  // Two complete collections destroy everything the roots do not reach.
  static void DrainCollector() {
    gc_collect_all();
    gc_collect_all();
    gc_flush_free(INT_MAX);
  }

  static bool WaitUntil(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(SOUND_TIMEOUT_MS);
    while (!done()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  static ALint SourceInt(ALuint source, ALenum what) {
    ALint value = -1;
    alGetSourcei(source, what, &value);
    return value;
  }
  static float SourceFloat(ALuint source, ALenum what) {
    ALfloat value = -1;
    alGetSourcef(source, what, &value);
    return value;
  }

  static inline std::string folder;
  ZoGame host;  // reads the sound files
  gxtkAudio* audio = nullptr;
};
