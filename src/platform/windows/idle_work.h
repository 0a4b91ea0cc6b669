// Work a thread does when its message loop finds no message waiting (before
// GetMessageA waits, when PeekMessageA finds none): showing what changed in
// its windows since. The
// layer that paints controls sets it once for the whole process.
#pragma once

namespace tavrin::platform {

using IdleWork = void (*)();

void setIdleWork(IdleWork work);

// Runs the work on the calling thread, if any is set.
void runIdleWork();

}  // namespace tavrin::platform
