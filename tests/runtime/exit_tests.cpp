// The ways out of the program: normal exit, runtime errors with the debugger
// conversation, and fatal signals once the runtime's start has installed
// their handlers.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "runtime/runtime.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs a statement in a child process with the given standard input (closed
// when null) and keeps what it writes to standard output and error.
class ExitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string base =
        ::testing::TempDir() + "runtime_exit_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    inPath_ = base + ".in";
    outPath_ = base + ".out";
    errPath_ = base + ".err";
  }

  // A stream that cannot be redirected aborts the child, which fails the test.
  void RedirectInChild(const char* input) {
    if (!std::freopen(outPath_.c_str(), "w", stdout) || !std::freopen(errPath_.c_str(), "w", stderr)) std::abort();
    if (input) {
      std::ofstream(inPath_, std::ios::binary) << input;
      if (!std::freopen(inPath_.c_str(), "r", stdin)) std::abort();
    } else {
      close(0);
    }
  }

  std::string Out() const { return ReadFile(outPath_); }
  std::string Err() const { return ReadFile(errPath_); }

  std::string inPath_, outPath_, errPath_;
};

constexpr int EXIT_ERROR_STATUS = 255;  // exit(-1)

TEST_F(ExitTest, AnEmptyErrorMessageEndsTheProgramSilently) {
  EXPECT_EXIT(
      {
        RedirectInChild(nullptr);
        zoError(String());
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(Out(), "");
  EXPECT_EQ(Err(), "");
}

TEST_F(ExitTest, ARuntimeErrorWithoutDebuggerPrintsTwoLinesAndFails) {
  EXPECT_EXIT(
      {
        RedirectInChild(nullptr);
        zoError(String(u"Bad caf\u00e9"));
      },
      ::testing::ExitedWithCode(EXIT_ERROR_STATUS), "");
  EXPECT_EQ(Out(), "Velk Runtime Error : Bad caf\xC3\xA9\n\n");
  EXPECT_EQ(Err(), "{{~~(null)~~}}\n\n");
}

TEST_F(ExitTest, TheDebuggerConversation) {
  struct Case {
    const char* input;
    int status;
    const char* out;
    const char* err;
  } cases[] = {
      // Continue reports the error again; q ends with status 0.
      {"?\ne\nq\n", 0, "Velk Runtime Error : oops\n\nVelk Runtime Error : oops\n\n",
       "{{~~(null)~~}}\n\n{{~~(null)~~}}\n\n"},
      // An address from the input is never followed: answered as null.
      {"@0x10\n@(nil)\n", EXIT_ERROR_STATUS, "Velk Runtime Error : oops\n\n", "{{~~(null)~~}}\n\n\n\n"},
      {"x\n", EXIT_ERROR_STATUS, "Velk Runtime Error : oops\n\n????? x ?????", "{{~~(null)~~}}\n\n"},
      // A last line without its line feed ends the conversation.
      {"s", EXIT_ERROR_STATUS, "Velk Runtime Error : oops\n\n", "{{~~(null)~~}}\n\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          RedirectInChild(c.input);
          zoError(String("oops"));
        },
        ::testing::ExitedWithCode(c.status), "")
        << c.input;
    EXPECT_EQ(Out(), c.out) << c.input;
    EXPECT_EQ(Err(), c.err) << c.input;
  }
}

// An integer division by zero, kept from the compiler's and UBSan's view.
__attribute__((noipa, no_sanitize("integer-divide-by-zero"))) int Divide(int a, int b) { return a / b; }

TEST_F(ExitTest, FatalSignalsBecomeRuntimeErrors) {
  struct Case {
    int signal;
    const char* message;
  } cases[] = {
      {SIGFPE, "Floating point exception"},
      {SIGSEGV, "Memory access violation"},
      {SIGILL, "Illegal instruction"},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          RedirectInChild(nullptr);
          zo_std_Start();
          if (c.signal == SIGFPE) {
            volatile int zero = 0;
            std::printf("%d", Divide(7, zero));
          }
          std::raise(c.signal);
        },
        ::testing::ExitedWithCode(EXIT_ERROR_STATUS), "")
        << c.message;
    EXPECT_EQ(Out(), "Velk Runtime Error : " + std::string(c.message) + "\n\n");
  }
  EXPECT_EXIT(
      {
        RedirectInChild(nullptr);
        sighandler(SIGTERM);
      },
      ::testing::ExitedWithCode(EXIT_ERROR_STATUS), "");
  EXPECT_EQ(Out(), "Velk Runtime Error : Unknown signal\n\n");
}

TEST(PrintTest, PrintsUtf8LinesCutAtNul) {
  ::testing::internal::CaptureStdout();
  zoPrint(String(u"\u20ac"));
  const String::Char withNul[] = {'a', 'b', 0, 'c'};
  zoDebugLog(String(withNul, 4));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "\xE2\x82\xAC\nab");
}

TEST(PrintTest, DebugOutputAndStackText) {
  ::testing::internal::CaptureStderr();
  dbg_print(String(u"\u20acA"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "\xAC"
            "A\n");
  EXPECT_EQ(dbg_stacktrace().rep, &String::nullRep);
  dbg_info = "";
  EXPECT_EQ(dbg_stacktrace().rep, &String::nullRep);
  dbg_info = "at the gate";
  EXPECT_EQ(dbg_stacktrace().ToUtf8(), "at the gate\n");
  dbg_info = nullptr;
}

}  // namespace
