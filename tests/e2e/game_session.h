// A running lantern-lou for end-to-end tests: its own working folder (so its
// own profile), real X input through xdotool, real close requests, screenshots.
#pragma once

#include <string>
#include <sys/types.h>

class GameSession {
public:
    // Makes a fresh working folder; `profile`, when not empty, is written
    // there as the saved state before the game starts.
    explicit GameSession(const std::string& profile = "");
    ~GameSession();

    // The score server the game reports to; by default a port nobody serves.
    void setScoreServer(const std::string& address) { scoreServer_ = address; }
    bool start();                                  // spawns the game
    bool waitForWindow(int timeoutSeconds = 20);   // finds its window by title
    std::string windowId() const { return window_; }

    void tap(const std::string& key);              // press and release at once
    void hold(const std::string& key, int milliseconds = 250);
    void requestClose();                           // the title bar's close button
    bool screenshot(const std::string& path);

    // Waits for the process to end; returns its exit status (0..255) or -1
    // when it is still running after the timeout (it is then killed, and
    // hangReport() tells where its threads were, when gdb is installed).
    int waitExit(int timeoutMilliseconds = 10000);
    std::string hangReport() const { return hangReport_; }
    bool running();

    std::string workDir() const { return dir_; }
    std::string output() const;                    // what the game printed
    std::string savedState() const;                // the state file's content

private:
    std::string dir_;
    std::string window_;
    pid_t pid_ = -1;
    int status_ = -1;
    std::string hangReport_;
    std::string scoreServer_ = "http://127.0.0.1:9";
};

// Runs a shell command and returns what it printed on standard output.
std::string runCommand(const std::string& command);
