// Signal dispositions as a test sees them: one of the application's own,
// installed for the length of a test, what identifies a disposition, and a
// count of the calls in this program that change one.
#pragma once

#include <signal.h>

namespace tavrin::testing {

// What identifies a disposition: its handler, its flags and whether its
// mask blocks a marker signal.
struct Disposition {
    void* handler = nullptr;
    int flags = 0;
    bool masksMarker = false;

    static constexpr int kMarkerSignal = SIGUSR2;

    static Disposition of(int signal) {
        struct sigaction action {};
        sigaction(signal, nullptr, &action);
        return Disposition{reinterpret_cast<void*>(action.sa_sigaction), action.sa_flags,
                           sigismember(&action.sa_mask, kMarkerSignal) == 1};
    }
    bool operator==(const Disposition&) const = default;
};

// Installs a handler of the application's own for signal (with SA_SIGINFO
// and the marker signal in its mask) and puts back the earlier one at the end.
class ApplicationHandler {
  public:
    ApplicationHandler(int signal, void (*handler)(int, siginfo_t*, void*)) : signal_(signal) {
        struct sigaction action {};
        action.sa_sigaction = handler;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        sigaddset(&action.sa_mask, Disposition::kMarkerSignal);
        sigaction(signal_, &action, &previous_);
    }
    ~ApplicationHandler() { sigaction(signal_, &previous_, nullptr); }
    ApplicationHandler(const ApplicationHandler&) = delete;
    ApplicationHandler& operator=(const ApplicationHandler&) = delete;

  private:
    const int signal_;
    struct sigaction previous_ {};
};

// How many calls of sigaction in this program so far asked to change the
// disposition of signal, the test's own included. Each test program defines
// sigaction in front of the C library's and hands every call on to it, so a
// handler that library code installs and removes again within one call is
// counted too.
long dispositionChanges(int signal);

}  // namespace tavrin::testing
