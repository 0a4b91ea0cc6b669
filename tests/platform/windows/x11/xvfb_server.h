// An X server of the test's own: Xvfb started with -displayfd, so that
// test programs running side by side each get a free display number, and
// stopped at the end. While it runs, DISPLAY names it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace tavrin::testing {

class XvfbServer {
  public:
    // The screen is width x height at depth 24; extra arguments follow
    // (for instance "-extension", "MIT-SHM" for a server without it).
    explicit XvfbServer(std::vector<std::string> extra = {}, int width = 1280, int height = 1024) {
        int pipeFds[2];
        if (pipe2(pipeFds, O_CLOEXEC) != 0) {
            return;
        }
        // The write end reaches Xvfb as this descriptor, without close-on-exec.
        constexpr int kDisplayFd = 200;
        std::vector<std::string> args = {
            "Xvfb",      "-displayfd", std::to_string(kDisplayFd),
            "-screen",   "0",          std::to_string(width) + "x" + std::to_string(height) + "x24",
            "-nolisten", "tcp",        "-noreset"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], kDisplayFd);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(pipeFds[1]);
        if (spawned != 0) {
            pid_ = -1;
            close(pipeFds[0]);
            return;
        }
        display_ = readDisplay(pipeFds[0]);
        close(pipeFds[0]);
        if (display_.empty()) {
            stop();
            return;
        }
        setenv("DISPLAY", display_.c_str(), 1);
    }
    ~XvfbServer() {
        stop();
        unsetenv("DISPLAY");
    }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool running() const { return pid_ > 0 && !display_.empty(); }
    const std::string& display() const { return display_; }

    // Stops the server where it stands: it reads no more requests.
    void pause() {
        if (pid_ > 0) {
            ::kill(pid_, SIGSTOP);
        }
    }

    // Ends the server at once, as a crash would.
    void kill() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

  private:
    static std::string readDisplay(int fd) {
        std::string text;
        for (;;) {
            pollfd waiting{fd, POLLIN, 0};
            if (poll(&waiting, 1, 20000) <= 0) {
                return {};
            }
            char c = 0;
            if (read(fd, &c, 1) != 1) {
                return {};
            }
            if (c == '\n') {
                return text.empty() ? std::string() : ":" + text;
            }
            text += c;
        }
    }

    void stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::kill(pid_, SIGCONT);  // a paused server ends too
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace tavrin::testing
