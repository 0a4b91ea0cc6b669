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
    // What the painting covers besides the controls.
    enum class Backdrop {
        WholeWindow,    // a dialog: its face everywhere
        UnderControls,  // an application's window: only the rectangle
                        // around its controls, so that what the application
                        // shows elsewhere (a preview) stays as it is
    };

    // For a top-level window whose texts are in language (LANGID) and its
    // font of points.
    DialogPainting(HWND dialog, LANGID language, int points,
                   Backdrop backdrop = Backdrop::WholeWindow);

    // Paints what changed since the last call. On the dialog's thread.
    void refresh();

  private:
    HWND dialog_;
    const char* language_;
    int points_;
    Backdrop backdrop_;
    std::string shown_;  // the description last painted
    HWND listShown_ = nullptr;
    std::string listPicture_;
};

// Paints the controls of the calling thread's own top-level windows that are
// no dialogs (an application's buttons and labels), as the dialogs' loop
// does for a dialog; it runs whenever the thread's message loop waits.
void paintApplicationWindows();

}  // namespace tavrin::platform
