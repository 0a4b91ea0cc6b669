/*
 * Keeps one process-wide idle function in an atomic pointer, so any thread may set it while others
 * run it.
 */
#include "platform/windows/idle_work.h"

#include <atomic>

namespace tavrin::platform {

namespace {

std::atomic<IdleWork> idleWork{nullptr};

}  // namespace

void setIdleWork(IdleWork work) {
    idleWork.store(work);
}

void runIdleWork() {
    if (const IdleWork work = idleWork.load()) {
        work();
    }
}

}  // namespace tavrin::platform
