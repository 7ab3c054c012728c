// The start-up check of the data folder on folders made by the test: each
// data file once, one line for each bad one saying what is wrong with it.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/assets.h"
#include "game/data_check.h"
#include "host/data.h"
#include "host/glfw_game.h"
#include "tests/audio/wav_builder.h"

namespace {

// A host whose data folder is the test's.
class FolderHost : public ZoGame {
 public:
  // The folder the test builds under its temporary root; SetUp only names it, so it exists only
  // once a test creates it.
  std::string dataDir;
  // Maps a path that starts with DATA_URL_PREFIX onto the test's folder: the prefix plus
  // "523/sfx/002.wav" becomes dataDir + "/523/sfx/002.wav". Any other path gives an empty String.
  String PathToFilePath(String path) override {
    const String prefix(DATA_URL_PREFIX);
    if (!path.StartsWith(prefix)) return String();
    return String(dataDir.c_str()) + String("/") + path.Slice(prefix.Length());
  }
};

// Each test gets a fresh temporary root. The data folder is left uncreated, so a test either makes
// it or checks how its absence is reported.
class DataCheckTest : public ::testing::Test {
 protected:
  // MakeTempFolder gives a new root per test, so files from one test never reach the next.
  void SetUp() override {
    root = MakeTempFolder();
    host.dataDir = root + "/data";
  }
  // Removes the whole temporary tree, including a plain file left where the data folder belongs,
  // and expects the shell command to exit with status 0.
  void TearDown() override { EXPECT_EQ(std::system(("rm -rf '" + root + "'").c_str()), 0); }

  // Runs the check; its lines by the file they name, relative to the data folder.
  std::map<std::string, std::string> Check(int* lines) {
    ::testing::internal::CaptureStderr();
    *lines = zo_game_CheckData();
    // Every line zo_game_CheckData wrote to stderr is parsed. Its returned count goes to *lines so
    // the caller can compare it with the number of distinct files named.
    std::istringstream text(::testing::internal::GetCapturedStderr());
    std::map<std::string, std::string> faults;
    // A line reads prefix, file, ": ", fault. "lantern-lou: <dataDir>/523/sfx/003.wav: not a file"
    // gives key "523/sfx/003.wav" and value "not a file". A file named twice keeps only its last
    // fault.
    const std::string prefix = "lantern-lou: " + host.dataDir + "/";
    for (std::string line; std::getline(text, line);) {
      // rfind(prefix, 0) can only return 0 or npos, so this checks that the line starts with the
      // prefix.
      EXPECT_EQ(line.rfind(prefix, 0), 0u) << line;
      const size_t colon = line.find(": ", prefix.size());
      faults[line.substr(prefix.size(), colon - prefix.size())] = line.substr(colon + 2);
    }
    return faults;
  }

  FolderHost host;
  std::string root;
};

TEST_F(DataCheckTest, EveryFileIsCheckedOnceAndEachBadOneNamed) {
  // Parents come before children because mkdir does not create missing parents.
  for (const char* folder : {"/data", "/data/523", "/data/523/sfx", "/data/common"}) {
    ASSERT_EQ(mkdir((root + folder).c_str(), 0755), 0);
  }
  const std::string sfx = host.dataDir + "/523/sfx/";
  // The header claims 9 data bytes but only 4 follow, so the file ends inside its data chunk.
  WavLayout cutShort;
  cutShort.data = "abcd";
  cutShort.dataSize = 9;
  WriteFile(sfx + "002.wav", BuildWav(cutShort));
  // A folder under a data file's name, reported as "not a file" rather than as missing.
  ASSERT_EQ(mkdir((sfx + "003.wav").c_str(), 0755), 0);
  WavLayout pcm;
  pcm.data = "abcd";
  WriteFile(sfx + "004.wav", BuildWav(pcm));
  // Valid WAV bytes under an .ogg name: the check goes by the name and reports it as not Ogg
  // Vorbis.
  WriteFile(sfx + "Temple.ogg", BuildWav(pcm));
  WriteFile(host.dataDir + "/common/bandwidth.png", "not a picture");

  int lines = 0;
  std::map<std::string, std::string> faults = Check(&lines);
  const std::map<std::string, std::string> special = {
      {"523/sfx/002.wav", "not a complete integer PCM WAV file"},
      {"523/sfx/003.wav", "not a file"},
      {"523/sfx/Temple.ogg", "not a complete Ogg Vorbis file"},
      {"common/bandwidth.png", "not a PNG image"},
  };
  // Erasing each expected fault leaves in faults only the lines for the remaining files.
  for (const auto& [file, fault] : special) {
    EXPECT_EQ(faults[file], fault) << file;
    faults.erase(file);
  }
  // A complete PCM WAV must produce no line at all.
  EXPECT_EQ(faults.count("523/sfx/004.wav"), 0u) << "a sound WAV file is fine";
  // Every other file of the table is missing, each named once.
  std::vector<std::string> files = {"pavo_font.png"};
  for (const GameImage& image : GAME_IMAGES) files.push_back(GameImageFile(image));
  for (const GameEffect& effect : GAME_EFFECTS) files.push_back(GameEffectFile(effect.number));
  // Every other file listed in the tables must be reported as missing, since the test wrote none
  // of them.
  for (const std::string& file : files) {
    if (special.count(file) || file == "523/sfx/004.wav") continue;
    EXPECT_EQ(faults[file], "missing") << file;
  }
  // The returned count must equal the distinct files named. If any file got two lines, lines would
  // exceed this sum.
  EXPECT_EQ(lines, int(special.size() + faults.size()));
}

TEST_F(DataCheckTest, AMissingDataFolderIsOneLine) {
  // Reported against the folder itself, with no trailing slash or file name.
  const std::string line = "lantern-lou: " + host.dataDir + ": the data folder is missing\n";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(zo_game_CheckData(), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), line);
  // A plain file where the folder belongs gives the same single line as no folder at all.
  WriteFile(host.dataDir, "a file where the folder belongs");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(zo_game_CheckData(), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), line);
}

}  // namespace
