// Child processes for tests of what several processes do to shared files:
// each runs a body of the test's own and ends with the body's result.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace tavrin::testing {

// Runs body in a child process whose exit code is body's result; -1 when
// fork failed.
template <typename Body>
pid_t runChild(Body body) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(body());
    }
    return child;
}

// Waits for the child to end; its exit code, or -1 when it did not exit on
// its own (killed by a signal) or could not be waited for.
inline int exitCodeOf(pid_t child) {
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

// Kills the child wherever it is and waits for it to end.
inline void killChild(pid_t child) {
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
}

// Holds children back until the test lets them go together, so that their
// work overlaps. Made before the children are started.
class StartGate {
  public:
    StartGate() : open_(::pipe(ends_) == 0) {}
    ~StartGate() {
        if (open_) {
            ::close(ends_[0]);
            ::close(ends_[1]);
        }
    }
    StartGate(const StartGate&) = delete;
    StartGate& operator=(const StartGate&) = delete;

    // False when the gate could not be made.
    bool open() const { return open_; }
    // In a child: waits until the test lets it go; false when it never will.
    bool wait() const {
        char go = 0;
        return ::read(ends_[0], &go, 1) == 1;
    }
    // Lets count waiting children go at once.
    bool release(int count) const {
        const std::string go(static_cast<size_t>(count), 'g');
        return ::write(ends_[1], go.data(), go.size()) == static_cast<ssize_t>(go.size());
    }

  private:
    int ends_[2] = {-1, -1};
    bool open_;
};

}  // namespace tavrin::testing
