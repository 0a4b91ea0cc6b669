// The process's open settings dialogs: at most one of each kind, and the
// window that live updates of each go to.
#pragma once

#include "dialogs/dialog_host.h"
#include "platform/core/win_types.h"

namespace tavrin::dialogs {

enum class DialogKind { Format = 0, Filter = 1, Analog = 2 };

// Holds the one place of its kind for the life of one dialog run.
class OpenDialog {
  public:
    OpenDialog(DialogKind kind, const DialogHost& host);
    ~OpenDialog();
    OpenDialog(const OpenDialog&) = delete;
    OpenDialog& operator=(const OpenDialog&) = delete;

    // False when a dialog of the kind was open already.
    bool claimed() const { return claimed_; }
    // The window that the live updates of this dialog go to (0: none).
    void setTarget(HWND window);

  private:
    DialogKind kind_;
    bool claimed_ = false;
};

// Whether host may show the dialog that open claimed: false, with code 1
// queued, when host has no device object or a dialog of the kind was open
// already.
bool mayOpen(const OpenDialog& open, DialogHost& host);

// The live-update window of host's open dialog of kind, or 0.
HWND liveUpdateTarget(DialogKind kind, const DialogHost& host);

}  // namespace tavrin::dialogs
