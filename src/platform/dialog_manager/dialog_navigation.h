// The keys a person uses to get around a dialog, taken before the control
// with the focus sees them: Tab and Shift+Tab move through the tab stops,
// the arrows through a group of radio buttons, Enter presses the focused
// or the default button, Escape cancels, Space presses the focused button,
// and Alt with a mnemonic (the letter after '&' in a label) goes to its
// control; where several controls share a mnemonic, each press goes on to
// the next of them. A click outside a drop-down's open list, or the focus
// leaving the drop-down, closes the list. What these do reaches the dialog
// through the same messages as the automation's inputs.
#pragma once

#include "platform/core/win_types.h"

namespace tavrin::platform {

class DialogNavigation {
  public:
    explicit DialogNavigation(HWND dialog) : dialog_(dialog) {}

    // Gives the focus to the dialog's first tab stop.
    void focusFirst();

    // True when msg was taken here and must not be dispatched. A key goes
    // on to the control that has the focus now, which a click just before
    // it may have moved.
    bool take(MSG& msg);

  private:
    bool takeKey(UINT key);
    bool takeMnemonic(UINT character);
    void leaveOpenList();
    void moveFocus(bool backwards);
    bool stepRadio(HWND radio, bool backwards);

    HWND dialog_;
    bool shiftHeld_ = false;
};

// Gives window the focus as a person reaches it from the keyboard: an
// edit's text is then selected, to be typed over.
void focusByKeyboard(HWND window);

}  // namespace tavrin::platform
