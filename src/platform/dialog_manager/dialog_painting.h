// Shows a dialog on the display: describes every visible control of the
// dialog (and the open list of a drop-down) and has the display module
// paint them into the dialog's surface, whenever what they show changed.
// Without a display nothing is painted and nothing is kept.
#pragma once

#include <string>

#include "platform/core/win_types.h"

namespace tavrin::platform {

class DialogPainting {
  public:
    // For a top-level dialog whose texts are in language (LANGID) and its
    // font of points.
    DialogPainting(HWND dialog, LANGID language, int points);

    // Paints what changed since the last call. On the dialog's thread.
    void refresh();

  private:
    HWND dialog_;
    const char* language_;
    int points_;
    std::string shown_;  // the description last painted
    HWND listShown_ = nullptr;
    std::string listPicture_;
};

}  // namespace tavrin::platform
