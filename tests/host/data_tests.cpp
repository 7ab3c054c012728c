// Data paths, file loading, the saved state, the date and URL opening.

// Index of this file:
// - Paths
// - Files
// - State
// - Date
// - Binary reading
// - URLs

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/data.h"
#include "tests/host/host_fixture.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Sends standard error to a file in `folder` while it lives.
class StderrCapture {
 public:
  explicit StderrCapture(const std::string& folder) : path_(folder + "/captured-stderr.txt") {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int file = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(file, STDERR_FILENO);
    close(file);
  }
  ~StderrCapture() { Restore(); }
  std::string Text() {
    Restore();
    return ReadFile(path_);
  }

 private:
  void Restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    saved_ = -1;
  }
  std::string path_;
  int saved_ = -1;
};

// The user a root test process becomes to be refused a file.
constexpr uid_t UNPRIVILEGED_ID = 65534;  // nobody

// Runs `body` in a child process working in `folder`, with its standard error
// in the file `errors`; as an unprivileged user if asked and the tests run as
// root. Returns the child's exit status.
int RunInChild(const std::string& folder, const std::string& errors, bool unprivileged,
               const std::function<int()>& body) {
  const pid_t child = fork();
  if (child == 0) {
    const int file = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(file, STDERR_FILENO);
    if (chdir(folder.c_str()) != 0) _exit(2);
    if (unprivileged && geteuid() == 0) {
      if (setgroups(0, nullptr) != 0 || setgid(UNPRIVILEGED_ID) != 0 || setuid(UNPRIVILEGED_ID) != 0) _exit(3);
    }
    std::fflush(stderr);
    _exit(body());
  }
  int status = -1;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Each test works in a fresh directory of its own, which is also the working
// directory (the state file is relative to it).
class DataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hosttest::InitRuntime();
    char pattern[] = "/tmp/host-data-XXXXXX";
    dir = mkdtemp(pattern);
    char cwd[4096];
    oldCwd = getcwd(cwd, sizeof cwd);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    host = new ZoVelkGame;
  }
  void TearDown() override {
    delete host;
    ASSERT_EQ(chdir(oldCwd.c_str()), 0);
    EXPECT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
  }

  std::string dir;
  std::string oldCwd;
  ZoVelkGame* host = nullptr;
};

// --- Paths ---------------------------------------------------------------------------------------

TEST_F(DataTest, DataUrlsMapUnderTheApplicationDirectory) {
  host->SetAppDir("/opt/ll");
  const struct {
    const char16_t* path;
    const char16_t* file;
  } cases[] = {
      {u"velk://data/gfx/a.png", u"/opt/ll/data/gfx/a.png"},
      {u"velk://internal/x", u"/opt/ll/internal/x"},
      {u"velk://external/y/z.txt", u"/opt/ll/external/y/z.txt"},
      {u"velk://data/", u"/opt/ll/data/"},
      {u"velk://other/z", u""},
      {u"velk:data/x", u""},
      {u"velk:", u""},
      {u"gfx/a.png", u"gfx/a.png"},
      {u"/abs/x", u"/abs/x"},
      {u"./.velkstate", u"./.velkstate"},
      {u"VELK://data/x", u"VELK://data/x"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(host->PathToFilePath(c.path) == String(c.file))
        << String(c.path).ToUtf8() << " -> " << host->PathToFilePath(c.path).ToUtf8();
  }
}

TEST_F(DataTest, ApplicationDirectoryIsTheExecutablesOwn) {
  EXPECT_EQ(host->PathToFilePath("velk://data/x").ToUtf8(), std::string(LL_BINARY_DIR) + "/tests/host/data/x");
}

TEST_F(DataTest, FixDataPathPrefixesBareNamesOnly) {
  const struct {
    const char* path;
    const char* fixed;
  } cases[] = {
      {"523/sfx/001.wav", "velk://data/523/sfx/001.wav"},
      {"pavo_font.png", "velk://data/pavo_font.png"},
      {"./x.png", "./x.png"},
      {"/x.png", "/x.png"},
      {"velk://data/x.png", "velk://data/x.png"},
      {"C:/games/x.png", "C:/games/x.png"},
      {"http://host/x", "http://host/x"},
      {"a/b:/c", "velk://data/a/b:/c"},  // the first slash comes before ":/"
      {"a:b/c", "velk://data/a:b/c"},
      {"", "velk://data/"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(zo_data_FixDataPath(c.path).ToUtf8(), c.fixed) << c.path;
  }
}

// --- Files ---------------------------------------------------------------------------------------

TEST_F(DataTest, LoadsWholeFilesThroughDataUrlsWithUnicodeNames) {
  host->SetAppDir(dir.c_str());
  ASSERT_EQ(mkdir((dir + "/data").c_str(), 0755), 0);
  std::string bytes(10000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  WriteFile(dir + "/data/\xE2\x82\xAC.bin", bytes);

  const int before = gc_ext_new_bytes.load();
  int length = 0;
  unsigned char* data = host->LoadData(u"velk://data/\u20ac.bin", &length);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(length, 10000);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), length), bytes);
  std::free(data);
  EXPECT_GE(gc_ext_new_bytes.load() - before, 10000);

  WriteFile(dir + "/data/block.bin", std::string(4096, 'x'));  // exactly one block
  data = host->LoadData("velk://data/block.bin", &length);
  EXPECT_EQ(length, 4096);
  std::free(data);
}

TEST_F(DataTest, ReadingStopsAtTheCallersLimit) {
  host->SetAppDir(dir.c_str());
  ASSERT_EQ(mkdir((dir + "/data").c_str(), 0755), 0);
  struct Case {
    int size, limit;
    bool read;
  };
  for (const Case& c : {Case{10000, 10000, true}, Case{10000, 9999, false}, Case{4096, 4096, true},
                        Case{4097, 4096, false}, Case{0, 0, true}}) {
    WriteFile(dir + "/data/f.bin", std::string(c.size, 'x'));
    int length = -7;
    unsigned char* data = zo_platform_ReadFile("velk://data/f.bin", c.limit, &length);
    EXPECT_EQ(data != nullptr, c.read) << c.size << " bytes, limit " << c.limit;
    if (data) {
      EXPECT_EQ(length, c.size);
    }
    std::free(data);
  }
}

TEST_F(DataTest, EntriesTellFilesFromFoldersAndNothing) {
  host->SetAppDir(dir.c_str());
  ASSERT_EQ(mkdir((dir + "/data").c_str(), 0755), 0);
  WriteFile(dir + "/data/f.bin", "12345");
  const PlatformEntry file = zo_platform_Entry("velk://data/f.bin");
  EXPECT_TRUE(file.exists && file.isFile);
  EXPECT_EQ(file.size, 5);
  const PlatformEntry folder = zo_platform_Entry("velk://data/");
  EXPECT_TRUE(folder.exists && !folder.isFile);
  EXPECT_FALSE(zo_platform_Entry("velk://data/none.bin").exists);
  EXPECT_FALSE(zo_platform_Entry("velk:nowhere").exists);
  EXPECT_EQ(zo_platform_FilePath("velk://data/f.bin").ToUtf8(), dir + "/data/f.bin");
}

TEST_F(DataTest, MissingAndUnmappableFilesGiveNothing) {
  host->SetAppDir(dir.c_str());
  int length = -7;
  EXPECT_EQ(host->LoadData("velk://data/none.bin", &length), nullptr);
  EXPECT_EQ(host->OpenFile("velk:nowhere", "rb"), nullptr);
  EXPECT_TRUE(host->LoadString("none.txt").IsEmpty());
}

TEST_F(DataTest, LoadStringDecodesTheText) {
  WriteFile("text.txt", "\xEF\xBB\xBFh\xC3\xA9");
  EXPECT_TRUE(host->LoadString("text.txt") == String(u"h\u00e9"));
}

// --- State ---------------------------------------------------------------------------------------

TEST_F(DataTest, StateRoundTripsAsUtf8) {
  const String text(u"KESH_v2.0|Lou \u20ac|x");
  EXPECT_EQ(host->SaveState(text), 0);
  EXPECT_EQ(ReadFile(".velkstate"), "KESH_v2.0|Lou \xE2\x82\xAC|x");
  EXPECT_TRUE(host->LoadState() == text);
  EXPECT_FALSE(Exists(".velkstate.tmp"));

  EXPECT_EQ(host->SaveState("short"), 0);  // a shorter text leaves nothing of the longer one
  EXPECT_EQ(ReadFile(".velkstate"), "short");
}

TEST_F(DataTest, EmptyStateIsAnEmptyFile) {
  EXPECT_EQ(host->SaveState(String()), 0);
  ASSERT_TRUE(Exists(".velkstate"));
  EXPECT_EQ(ReadFile(".velkstate"), "");
  EXPECT_TRUE(host->LoadState().IsEmpty());
}

// Only a missing state file is a first start: nothing is said, and the first
// save writes the file.
TEST_F(DataTest, MissingStateReadsAsEmptyAndIsSaved) {
  StderrCapture err(dir);
  EXPECT_TRUE(host->LoadState().IsEmpty());
  EXPECT_EQ(host->SaveState("first"), 0);
  EXPECT_EQ(err.Text(), "");
  EXPECT_EQ(ReadFile(".velkstate"), "first");
}

// A state file that exists but cannot be read still holds the player's
// profile: it is reported in one line and never replaced in that session. As
// root every file is readable, so the permission case drops to an unprivileged
// user in a child process (in a folder that user may write, where the old
// code replaced the file); /proc/self/mem opens but fails to read its first
// page, an I/O error without a failing disk.
TEST_F(DataTest, AStateFileThatCannotBeReadIsNeverSavedOver) {
  const struct {
    const char* name;
    bool unprivileged;
    const char* cause;
  } cases[] = {
      {"no-permission", true, "(Permission denied)"},
      {"io-error", false, "(Input/output error)"},
  };
  for (const auto& c : cases) {
    const std::string folder = dir + "/" + c.name;
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
    const std::string state = folder + "/.velkstate";
    if (c.unprivileged) {
      WriteFile(state, "the player's profile");
      ASSERT_EQ(chmod(state.c_str(), 0), 0);
    } else {
      ASSERT_EQ(symlink("/proc/self/mem", state.c_str()), 0);
    }

    const std::string errors = folder + "/stderr.txt";
    const int status = RunInChild(folder, errors, c.unprivileged, [&] {
      const bool empty = host->LoadState().IsEmpty();
      const bool kept = host->SaveState("defaults") == -3 && host->SaveState("defaults") == -3;
      return empty && kept ? 0 : 1;
    });
    EXPECT_EQ(status, 0) << c.name;

    if (c.unprivileged) {
      ASSERT_EQ(chmod(state.c_str(), 0600), 0);
      EXPECT_EQ(ReadFile(state), "the player's profile") << c.name;
    } else {
      char target[64] = {};
      EXPECT_GT(readlink(state.c_str(), target, sizeof target - 1), 0) << c.name;
      EXPECT_STREQ(target, "/proc/self/mem") << c.name;
    }
    EXPECT_FALSE(Exists(folder + "/.velkstate.tmp")) << c.name;
    const std::string said = ReadFile(errors);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("./.velkstate cannot be read " + std::string(c.cause)), std::string::npos) << said;
  }
}

// A file far larger than any record costs no more than a record: only its
// start is read.
TEST_F(DataTest, OnlyTheStartOfAHugeStateFileIsRead) {
  WriteFile(".velkstate", "KESH_v2.0|");
  ASSERT_EQ(truncate(".velkstate", 100 * 1024 * 1024), 0);  // sparse: no 100 MB written
  const String state = host->LoadState();
  EXPECT_EQ(state.Length(), STATE_READ_LIMIT);
  EXPECT_TRUE(state.StartsWith("KESH_v2.0|"));
  EXPECT_EQ(host->SaveState("whole"), 0);  // damage, not a file to keep
}

// A state file that holds no state of this program is kept for its owner: the
// first save gives it a name of its own beside the new state, never one that
// is taken, and says so in one line; later saves just replace the state.
TEST_F(DataTest, AStateKeptAsideGetsTheFirstFreeNameAtTheNextSave) {
  const struct {
    const char* name;
    std::vector<std::string> taken;  // names of earlier kept files
    const char* keptAs;
  } cases[] = {
      {"first", {}, ".velkstate.unrecognised"},
      {"third", {".velkstate.unrecognised", ".velkstate.unrecognised.1"}, ".velkstate.unrecognised.2"},
      {"gap", {".velkstate.unrecognised", ".velkstate.unrecognised.2"}, ".velkstate.unrecognised.1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = dir + "/" + c.name;
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(chdir(folder.c_str()), 0);
    WriteFile(".velkstate", std::string("\x7F"
                                        "ELF junk\0\xFF",
                                        11));
    for (const std::string& name : c.taken) WriteFile(name, "kept earlier: " + name);
    ZoVelkGame game;
    StderrCapture err(folder);
    EXPECT_FALSE(game.LoadState().IsEmpty());
    game.KeepStateAside();
    EXPECT_EQ(game.SaveState("fresh"), 0);
    EXPECT_EQ(game.SaveState("fresher"), 0);
    EXPECT_EQ(err.Text(), std::string("The file ./.velkstate held no profile: it is kept as ./") + c.keptAs +
                              ", and a new profile is saved in its place.\n");
    EXPECT_EQ(ReadFile(".velkstate"), "fresher");
    EXPECT_EQ(ReadFile(c.keptAs), std::string("\x7F"
                                              "ELF junk\0\xFF",
                                              11));
    for (const std::string& name : c.taken) EXPECT_EQ(ReadFile(name), "kept earlier: " + name);
    EXPECT_FALSE(Exists(".velkstate.tmp"));
  }
  ASSERT_EQ(chdir(dir.c_str()), 0);
}

TEST_F(DataTest, AFailedSaveKeepsTheOldState) {
  ASSERT_EQ(host->SaveState("old profile"), 0);
  ASSERT_EQ(mkdir(".velkstate.tmp", 0755), 0);  // the new text cannot be written
  EXPECT_EQ(host->SaveState("new profile"), -1);
  EXPECT_EQ(ReadFile(".velkstate"), "old profile");
}

TEST_F(DataTest, AShortWriteReportsMinusTwoAndKeepsTheOldState) {
  ASSERT_EQ(host->SaveState("old profile"), 0);
  const std::string big(100000, 'n');
  // The file-size limit makes the write come up short, in a child process.
  EXPECT_EXIT(
      {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit;
        limit.rlim_cur = limit.rlim_max = 16;
        setrlimit(RLIMIT_FSIZE, &limit);
        std::exit(host->SaveState(big.c_str()) == -2 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(ReadFile(".velkstate"), "old profile");
  EXPECT_FALSE(Exists(".velkstate.tmp"));
}

// Three ways a save fails, each made twice: every kind is said once, in
// one line naming the file and the cause.
TEST_F(DataTest, EachKindOfFailedSaveIsReportedOnce) {
  const struct {
    const char* name;
    std::function<bool()> make;  // the cause, made in the case's folder before each save
    int result;
    const char* line;
  } cases[] = {
      {"create", [] { return mkdir(".velkstate.tmp", 0755) == 0 || errno == EEXIST; }, -1,
       "The profile was not saved: cannot create ./.velkstate.tmp (Is a directory)."},
      {"write", [] { return symlink("/dev/full", ".velkstate.tmp") == 0; }, -2,
       "The profile was not saved: cannot write ./.velkstate.tmp (No space left on device)."},
      {"replace", [] { return mkdir(".velkstate", 0755) == 0 || errno == EEXIST; }, -1,
       "The profile was not saved: cannot replace ./.velkstate (Is a directory)."},
  };
  StderrCapture err(dir);
  std::string expected;
  for (const auto& c : cases) {
    const std::string folder = dir + "/" + c.name;
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(chdir(folder.c_str()), 0);
    for (int attempt = 0; attempt < 2; ++attempt) {
      ASSERT_TRUE(c.make()) << c.name;
      EXPECT_EQ(host->SaveState("profile"), c.result) << c.name;
    }
    expected += std::string(c.line) + "\n";
  }
  EXPECT_EQ(err.Text(), expected);
}

// --- Date ----------------------------------------------------------------------------------------

TEST_F(DataTest, GetDateFillsWhatTheArrayHolds) {
  Array<int> three(3);
  Array<int> ten(10);
  for (int i = 0; i < 10; ++i) ten[i] = -5;
  const std::time_t now = std::time(nullptr);
  host->GetDate(three);
  host->GetDate(ten);
  std::tm local{};
  localtime_r(&now, &local);
  EXPECT_EQ(three[0], local.tm_year + 1900);
  EXPECT_EQ(three[1], local.tm_mon + 1);
  EXPECT_EQ(three[2], local.tm_mday);
  EXPECT_EQ(ten[0], three[0]);
  EXPECT_GE(ten[3], 0);
  EXPECT_LE(ten[3], 23);
  EXPECT_LE(ten[5], 60);
  EXPECT_EQ(ten[6], 0);
  for (int i = 7; i < 10; ++i) EXPECT_EQ(ten[i], -5);
  host->GetDate(Array<int>());  // nothing to fill
}

// --- Binary reading ------------------------------------------------------------------------------

TEST_F(DataTest, ReadIntIsLittleEndianAndMinusOneWhenShort) {
  WriteFile("ints.bin", std::string("\x01\x02\x03\x04\xFF\xFF\xFF\xFF\x05\x06", 10));
  FILE* f = std::fopen("ints.bin", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(readInt(f), 0x04030201);
  EXPECT_EQ(readInt(f), -1);
  EXPECT_EQ(readInt(f), -1);  // only two bytes left
  std::fclose(f);
}

// --- URLs ----------------------------------------------------------------------------------------

// The opener gets the URL as one argument; shell syntax in it does nothing.
TEST_F(DataTest, OpenUrlPassesTheUrlAsOneArgumentWithoutAShell) {
  WriteFile("xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" + dir + "/opened.tmp\"\nmv \"" + dir +
                            "/opened.tmp\" \"" + dir + "/opened\"\n");
  ASSERT_EQ(chmod("xdg-open", 0755), 0);
  const std::string oldPath = getenv("PATH");
  setenv("PATH", (dir + ":" + oldPath).c_str(), 1);
  const std::string url = "http://example.com/a b;touch pwned&x=$(touch pwned2)";
  host->OpenUrl(url.c_str());
  setenv("PATH", oldPath.c_str(), 1);

  for (int i = 0; i < 200 && !Exists("opened"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(ReadFile("opened"), "1\n" + url + "\n");
  EXPECT_FALSE(Exists("pwned"));
  EXPECT_FALSE(Exists("pwned2"));
}

}  // namespace
