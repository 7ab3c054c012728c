// A sound device that cannot start, in a fresh process each time (OpenAL Soft
// reads its settings once per process): a configuration with broken lines
// that sends OpenAL Soft to an ALSA device nobody has, so the start fails
// with or without a sound card and both libraries have plenty to say.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "audio/device.h"
#include "runtime/runtime.h"
#include "wav_builder.h"

namespace {

const char kBrokenConfig[] =
    "garbage \x01\x02\xFF line\n"
    "[general]\n"
    "drivers = alsa\n"
    "[alsa]\n"
    "device = lantern-lou-no-such-device\n"
    "=== more \x7F garbage\n";

void StartWithoutOutput(const char* logLevel) {
  ::setenv("ALSOFT_CONF", WriteFile(MakeTempFolder() + "/broken.conf", kBrokenConfig).c_str(), 1);
  ::unsetenv("ALSOFT_DRIVERS");
  ::unsetenv("ALSOFT_LOGFILE");
  if (logLevel) {
    ::setenv("ALSOFT_LOGLEVEL", logLevel, 1);
  } else {
    ::unsetenv("ALSOFT_LOGLEVEL");
  }
  zoInit_runtime();
  gxtkAudio* audio = new gxtkAudio();
  std::exit(audio->alDevice == nullptr ? 0 : 1);
}

TEST(QuietStartTest, ASoundDeviceThatCannotStartSaysSoInOneLine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(StartWithoutOutput(nullptr), ::testing::ExitedWithCode(0),
              ::testing::Eq("Sound is off: no sound output device could be opened.\n"));
}

// Someone who asks OpenAL Soft for its log gets all of it.
TEST(QuietStartTest, ALogLevelSetByTheUserLetsTheLibrariesSpeak) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(StartWithoutOutput("1"), ::testing::ExitedWithCode(0),
              ::testing::AllOf(::testing::HasSubstr("malformed option line"),
                               ::testing::EndsWith("Sound is off: no sound output device could be opened.\n")));
}

}  // namespace
