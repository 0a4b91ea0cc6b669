// What the display reports about a shown window, turned into the
// platform's messages: input to the window under the pointer or with the
// focus, and the user's moving and sizing of the window. Messages are
// posted to the queue of the thread that owns the window, so the
// application's own loop delivers them. Called on the presenter thread.
#pragma once

#include <cstdint>

#include "platform/core/win_types.h"
#include "platform/windows/presenter_interface.h"

namespace tavrin::platform {

// Input to a shown window (its client coordinates). A disabled window, or
// one inside a disabled top-level window, gets none.
void deliverInput(HWND window, const TavrinInput& input);

// The display placed the window's client area at (x, y) (on the screen, or
// in the other client's window) with the given size: the record follows,
// a new size gets a new surface and WM_SIZE, a new place WM_MOVE.
void placeFromDisplay(HWND window, int32_t x, int32_t y, int32_t width, int32_t height,
                      bool positionKnown);

}  // namespace tavrin::platform
