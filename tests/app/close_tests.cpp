// The real host as a process: start-up order, the loop's pace without vsync,
// the close button ending the program with status 0, and the other ways out.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/host/x_close.h"

namespace {

const std::string TITLE = "Lantern Lou in the Shifting Crypt";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// One run of the test program with its standard output captured in a file.
class AppProcess {
 public:
  // mode: HOST_APP_MODE; noDisplay: run without DISPLAY.
  AppProcess(const std::string& mode, bool noDisplay) {
    char pattern[] = "/tmp/host-app-XXXXXX";
    const int fd = mkstemp(pattern);
    outPath_ = pattern;
    char errPattern[] = "/tmp/host-app-err-XXXXXX";
    const int errFd = mkstemp(errPattern);
    errPath_ = errPattern;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fd, STDOUT_FILENO);
      dup2(errFd, STDERR_FILENO);
      setenv("ALSOFT_DRIVERS", "null", 1);
      if (!mode.empty()) setenv("HOST_APP_MODE", mode.c_str(), 1);
      if (noDisplay) unsetenv("DISPLAY");
      execl(CLOSE_APP, CLOSE_APP, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fd);
    close(errFd);
  }
  ~AppProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    std::remove(outPath_.c_str());
    std::remove(errPath_.c_str());
  }

  std::string Output() const { return ReadFile(outPath_); }
  std::string Errors() const { return ReadFile(errPath_); }

  // Waits until the output holds the text (false after the timeout).
  bool WaitForOutput(const std::string& text, int seconds) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (Contains(Output(), text)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // The exit status, or -1000 when the process does not end in time.
  int Wait(int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -100 - WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1000;
  }

 private:
  pid_t pid_ = -1;
  std::string outPath_;
  std::string errPath_;
};

unsigned long FindWindow() {
  FILE* pipe = popen(("timeout 10 xdotool search --sync --name '^" + TITLE + "$'").c_str(), "r");
  unsigned long id = 0;
  if (pipe) {
    if (std::fscanf(pipe, "%lu", &id) != 1) id = 0;
    pclose(pipe);
  }
  return id;
}

int Reported(const std::string& output, const std::string& label) {
  const size_t at = output.find(label + " ");
  return at == std::string::npos ? -1 : std::atoi(output.c_str() + at + label.size() + 1);
}

TEST(HostProcess, StartsInOrderRunsAtSixtyAndEndsWithStatusZeroOnClose) {
  AppProcess app("", false);
  const unsigned long window = FindWindow();
  ASSERT_NE(window, 0u) << app.Output();
  ASSERT_TRUE(app.WaitForOutput("renders ", 15)) << app.Output();
  ASSERT_TRUE(SendCloseRequest(window));
  EXPECT_EQ(app.Wait(10), 0);
  // The sound device is closed on the way out: the sound library has nothing to complain about.
  EXPECT_FALSE(Contains(app.Errors(), "not closed")) << app.Errors();

  const std::string out = app.Output();
  EXPECT_EQ(Reported(out, "host before globals"), 1);
  EXPECT_EQ(Reported(out, "game global is the host"), 1);
  EXPECT_EQ(Reported(out, "app before main"), 0);
  EXPECT_EQ(Reported(out, "delegate registered"), 1);
  EXPECT_EQ(Reported(out, "seed at create"), 1234);
  EXPECT_EQ(Reported(out, "window"), 6400480);
  EXPECT_EQ(Reported(out, "input device"), 1);
  EXPECT_TRUE(Contains(out, "GLFW Error: err=65539, msg=Invalid window hint")) << out;

  // 119 periods at 60 per second, paced by sleeping (no vsync here), with
  // one render per update rather than a spinning loop.
  const int ms = Reported(out, "updates took");
  EXPECT_GT(ms, 1700);
  EXPECT_LT(ms, 3000);
  EXPECT_LT(Reported(out, "renders"), 140);
}

TEST(HostProcess, WithoutAnApplicationNoWindowOpensAndTheStatusIsZero) {
  AppProcess app("noapp", false);
  EXPECT_EQ(app.Wait(10), 0);
  EXPECT_FALSE(Contains(app.Output(), "delegate registered"));
}

TEST(HostProcess, AScriptExceptionDuringStartUpEndsThroughDie) {
  AppProcess app("throw", false);
  EXPECT_EQ(app.Wait(10), 255);
  EXPECT_TRUE(Contains(app.Output(), "Velk Runtime Error : Uncaught Velk Exception\n")) << app.Output();
}

TEST(HostProcess, WithoutADisplayGlfwInitFails) {
  AppProcess app("", true);
  EXPECT_EQ(app.Wait(10), 255);
  const std::string out = app.Output();
  EXPECT_TRUE(out.size() >= 16 && out.compare(out.size() - 16, 16, "glfwInit failed\n") == 0) << out;
  EXPECT_FALSE(Contains(out, "host before globals"));
}

}  // namespace
