#include "support/signal_disposition.h"

#include <dlfcn.h>

#include <atomic>

namespace tavrin::testing {

namespace {

std::atomic<long> changeCounts[NSIG];

using SigactionFunction = int (*)(int, const struct sigaction*, struct sigaction*);

// The definition this program's own one stands in front of: the C library's,
// or a sanitizer's wrapper around it.
SigactionFunction nextSigaction() {
    static const auto next = reinterpret_cast<SigactionFunction>(dlsym(RTLD_NEXT, "sigaction"));
    return next;
}

}  // namespace

long dispositionChanges(int signal) {
    return signal > 0 && signal < NSIG ? changeCounts[signal].load() : 0;
}

}  // namespace tavrin::testing

extern "C" int sigaction(int signal, const struct sigaction* action,
                         struct sigaction* previous) noexcept {
    if (action != nullptr && signal > 0 && signal < NSIG) {
        tavrin::testing::changeCounts[signal].fetch_add(1);
    }
    return tavrin::testing::nextSigaction()(signal, action, previous);
}
