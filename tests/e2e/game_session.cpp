#include "game_session.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

const char* kTitle = "Lantern Lou in the Shifting Crypt";

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::string runCommand(const std::string& command) {
    std::string result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[256];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) result.append(buffer, n);
    pclose(pipe);
    return result;
}

GameSession::GameSession(const std::string& profile) {
    char pattern[] = "/tmp/lantern-e2e-XXXXXX";
    dir_ = mkdtemp(pattern);
    if (!profile.empty()) {
        std::ofstream(dir_ + "/.velkstate", std::ios::binary) << profile;
    }
}

GameSession::~GameSession() {
    if (pid_ > 0 && running()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    runCommand("rm -rf '" + dir_ + "'");
}

bool GameSession::start() {
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
        if (chdir(dir_.c_str()) != 0) _exit(127);
        int in = open("/dev/null", O_RDONLY);
        int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        setenv("ALSOFT_DRIVERS", "null", 1);
        setenv("LANTERN_SCORE_SERVER", scoreServer_.c_str(), 1);
        execl(LL_GAME_EXE, LL_GAME_EXE, (char*)nullptr);
        _exit(127);
    }
    return true;
}

// The window is looked up by title and by process: a test program of the host
// may show a window with the same title.
bool GameSession::waitForWindow(int timeoutSeconds) {
    std::string command = "timeout " + std::to_string(timeoutSeconds) +
                          " xdotool search --sync --all --pid " + std::to_string(pid_) + " --name '^" + kTitle +
                          "$' 2>/dev/null | head -n 1";
    std::string id = runCommand(command);
    while (!id.empty() && (id.back() == '\n' || id.back() == '\r')) id.pop_back();
    window_ = id;
    return !window_.empty();
}

void GameSession::tap(const std::string& key) {
    runCommand("xdotool key --window " + window_ + " " + key);
}

void GameSession::hold(const std::string& key, int milliseconds) {
    runCommand("xdotool keydown --window " + window_ + " " + key);
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    runCommand("xdotool keyup --window " + window_ + " " + key);
}

void GameSession::requestClose() {
    runCommand(std::string(LL_SEND_CLOSE_EXE) + " " + window_);
}

bool GameSession::screenshot(const std::string& path) {
    runCommand("import -window " + window_ + " '" + path + "' 2>/dev/null");
    return access(path.c_str(), R_OK) == 0;
}

bool GameSession::running() {
    if (pid_ <= 0) return false;
    int status = 0;
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        pid_ = -1;
        return false;
    }
    return true;
}

int GameSession::waitExit(int timeoutMilliseconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    while (running()) {
        if (std::chrono::steady_clock::now() > deadline) {
            hangReport_ = runCommand("command -v gdb >/dev/null && gdb -p " + std::to_string(pid_) +
                                     " -batch -ex 'thread apply all bt' 2>/dev/null | grep -E '^#|^Thread'");
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status_;
}

std::string GameSession::output() const { return readFile(dir_ + "/stdout.txt"); }

std::string GameSession::savedState() const { return readFile(dir_ + "/.velkstate"); }
