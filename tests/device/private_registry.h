// The device tests keep the user's settings in a temporary file of their own.
#pragma once

namespace tavrin::device::testing {

// Empties the test program's user registry, so that settings saved by an
// earlier session do not reach the next one.
void startWithEmptyUserRegistry();

}  // namespace tavrin::device::testing
