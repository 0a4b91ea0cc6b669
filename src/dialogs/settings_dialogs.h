// The settings dialogs: what the exports run, and the live updates that the
// frame pipeline sends to an open dialog.
//
// The run functions are called on the application's thread and return when
// the modal dialog has closed: 1, or 0 after pushing code 1 (TAVRIN_ERR_NOT_READY)
// when the host has no device object or a dialog of the same kind is open
// in the process already.
//
// The live-update functions are called on the capture thread. Each delivers
// one message to the dialog's thread and waits for it at most about a
// second (platform/message_sending.h); when the host has no such dialog open
// they return at once. They never wait for a dialog that has closed, so a
// stop, close or release that waits for the capture thread cannot hang on
// them.
#pragma once

#include <cstdint>

#include "dialogs/dialog_host.h"
#include "platform/core/win_types.h"

namespace tavrin::dialogs {

// The camera format dialog: stops a running acquisition, edits the format
// table in the registry, reloads the format settings after OK and restarts
// what it stopped.
int runCameraDialog(DialogHost& host, HWND parent);

// The image (and, in the monochrome modes, gray) filter sheet. Cancel or
// any other close puts back the filter and gray settings of the start.
int runImageDialog(DialogHost& host, HWND parent);

// The analog gain sheet. Cancel or any other close puts back the analog
// settings, the camera's gain and exposure and the Bayer mode.
int runAnalogDialog(DialogHost& host, HWND parent);

// The automatic white balance changed the colour gains, or the automatic
// gray gain the gray gains: an open filter dialog shows the new values.
void whiteBalanceChanged(DialogHost& host);
void grayGainsChanged(DialogHost& host);

// The automatic iris wrote a new global gain or exposure: an open analog
// dialog shows it, and through the edit's change stores it and sends it.
void irisSetGain(DialogHost& host, int32_t gain);
void irisSetExposure(DialogHost& host, int32_t exposure);

}  // namespace tavrin::dialogs
