// What the mixer plays reaches OpenAL Soft's wave-file output.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio_test_support.h"

namespace {

const std::string kOutput = [] {
  const std::string folder = MakeTempFolder();
  // The wave writer is chosen by the configuration, not by the environment.
  ::unsetenv("ALSOFT_DRIVERS");
  WriteConfig(folder,
              "[general]\ndrivers = wave\nchannels = mono\nsample-type = int16\n"
              "[wave]\nfile = " +
                  folder + "/out.wav\n");
  return folder + "/out.wav";
}();

// The root mean square of the 16-bit samples after the "data" tag of the
// written file (the writer's format chunk is the extensible kind, which the
// game's reader does not take); -1 without samples.
double Loudness(const std::string& path) {
  const std::string bytes = ReadFile(path);
  const size_t data = bytes.find("data");
  if (data == std::string::npos || bytes.size() < data + 8 + 2) return -1;
  const size_t count = (bytes.size() - data - 8) / 2;
  double sum = 0;
  for (size_t i = 0; i < count; ++i) {
    int16_t sample;
    std::memcpy(&sample, bytes.data() + data + 8 + 2 * i, 2);
    sum += double(sample) * sample;
  }
  return std::sqrt(sum / double(count));
}

using WaveOutputTest = SoundTest;

TEST_F(WaveOutputTest, PlayedSoundIsInTheWrittenFile) {
  ASSERT_EQ(audio->PlaySample(Load("long.wav"), 0, 1), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  audio->Close();  // the file is complete once the device is closed

  // The tone was made at half of full scale (RMS about 11585); the mix
  // keeps most of it, silence would be 0.
  EXPECT_GT(Loudness(kOutput), 2000.0);
}

}  // namespace
