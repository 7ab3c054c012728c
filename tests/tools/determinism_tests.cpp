// The generator is a build step: two runs must write the very same bytes,
// or every build would change the data and nothing could be compared.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "datagen/layout.h"

namespace {

namespace fs = std::filesystem;

// A missing file reads as empty, which the test reports as a failure.
std::vector<char> readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The process id keeps runs of the test apart; clearing first removes leftovers of an earlier run
// with the same id.
fs::path freshDir(const std::string& name) {
  fs::path dir = fs::temp_directory_path() / ("datagen-" + std::to_string(getpid()) + "-" + name);
  fs::remove_all(dir);
  return dir;
}

TEST(Generator, TwoRunsWriteIdenticalFiles) {
  fs::path a = freshDir("a"), b = freshDir("b");
  // std::system returns 0 only when the generator exits with status 0.
  ASSERT_EQ(std::system((std::string(DATAGEN_EXE) + " " + a.string()).c_str()), 0);
  ASSERT_EQ(std::system((std::string(DATAGEN_EXE) + " " + b.string()).c_str()), 0);
  std::vector<std::string> files;
  for (const datagen::ImageFile& f : datagen::imageFiles()) files.push_back(f.path);
  for (int n : datagen::effectNumbers()) files.push_back(datagen::effectFile(n));
  files.push_back(datagen::tuneFile());
  int count = 0;
  // Only the first run's folder is counted; any extra or missing file changes the count.
  for (const auto& entry : fs::recursive_directory_iterator(a))
    if (entry.is_regular_file()) ++count;
  EXPECT_EQ(count, int(files.size())) << "the generator writes exactly the data set";
  for (const std::string& f : files) {
    std::vector<char> x = readAll(a / f), y = readAll(b / f);
    EXPECT_FALSE(x.empty()) << f;
    EXPECT_TRUE(x == y) << f << " differs between runs";
  }
  // Skipped when an ASSERT above fails, since that returns from the test.
  fs::remove_all(a);
  fs::remove_all(b);
}

}  // namespace
