// A broken install: the real lantern-lou, copied with a data folder that has
// bad files (or none), names every bad file on standard error and ends with a
// failure status before it opens a window.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "game_session.h"
#include "tests/graphics/png_builder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kExitTimeoutMs = 60000;
constexpr int kFailureStatus = 1;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void WriteBytes(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The game copied into a folder of the session's, beside which it looks for
// its data; returns the copy's path.
std::string InstallGame(const GameSession& session) {
  const fs::path folder = fs::path(session.workDir()) / "install";
  fs::create_directories(folder);
  const fs::path executable = folder / "lantern-lou";
  fs::copy_file(LL_GAME_EXE, executable);
  return executable.string();
}

TEST(BrokenInstall, EveryBadDataFileIsNamedAndTheGameEndsWithAFailure) {
  GameSession game;
  const std::string executable = InstallGame(game);
  const fs::path data = fs::path(executable).parent_path() / "data";
  fs::copy(fs::path(LL_BINARY_DIR) / "data", data, fs::copy_options::recursive);

  // One pixel narrower than its 49 frames of 36 x 36 need.
  WriteBytes(data / "523/gfx.png", pngtest::EncodePng(7 * 36 - 1, 7 * 36, 4));
  // One byte of its picture data changed.
  std::string icons = ReadBytes(data / "common/icons.png");
  icons[icons.size() / 2] = char(icons[icons.size() / 2] ^ 0xFF);
  WriteBytes(data / "common/icons.png", icons);
  // A small file declaring a picture far larger than any the game may load.
  WriteBytes(data / "523/logo.png", pngtest::HeaderOnly(16384, 16384));
  fs::remove(data / "523/sfx/005.wav");
  // Cut after its headers: it would open and play, only shorter.
  const std::string tune = ReadBytes(data / "523/sfx/Temple.ogg");
  WriteBytes(data / "523/sfx/Temple.ogg", tune.substr(0, tune.size() * 9 / 10));

  ASSERT_TRUE(game.start(executable));
  EXPECT_EQ(game.waitExit(kExitTimeoutMs), kFailureStatus) << game.output() << game.hangReport();
  const std::vector<std::string> lines = Lines(game.output());
  const std::vector<std::string> expected = {
      (data / "common/icons.png").string() + ": a damaged PNG image",
      (data / "523/logo.png").string() + ": declares 16384 x 16384 pixels, over the limit of 4096 a side",
      (data / "523/gfx.png").string() + ": 251 x 252 pixels, too small for 49 frames of 36 x 36",
      (data / "523/sfx/005.wav").string() + ": missing",
      (data / "523/sfx/Temple.ogg").string() + ": not a complete Ogg Vorbis file",
  };
  ASSERT_EQ(lines.size(), expected.size()) << game.output();
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].rfind("lantern-lou: " + expected[i], 0), 0u) << lines[i];
  }
}

TEST(BrokenInstall, WithoutADataFolderOneLineNamesIt) {
  GameSession game;
  const std::string executable = InstallGame(game);
  ASSERT_TRUE(game.start(executable));
  EXPECT_EQ(game.waitExit(kExitTimeoutMs), kFailureStatus) << game.output() << game.hangReport();
  const std::string folder = (fs::path(executable).parent_path() / "data").string();
  EXPECT_EQ(game.output(), "lantern-lou: " + folder + ": the data folder is missing\n");
}

}  // namespace
