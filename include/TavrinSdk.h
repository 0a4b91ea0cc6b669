/*
 * Tavrin camera SDK for the USB 3.0 industrial camera 730QV.
 *
 * Every function but Tavrin_GetDllVersion and Tavrin_Initialize takes the
 * camera handle that Tavrin_Initialize returned. Functions return 1 for
 * success and 0 for failure unless stated otherwise; the reason for a failure
 * is queued per camera (Tavrin_GetLastError) and posted to the notification
 * window as TAVRIN_MSG_ERROR. An unknown handle returns 0 (-1 for the getters
 * that say so) and records nothing.
 */
#ifndef TAVRIN_SDK_H
#define TAVRIN_SDK_H

#include "TavrinPlatform.h"

/* Camera handle: an opaque number, 0 means failure. */
typedef uint32_t TavrinCamera;

/* Error notification: wParam 0, lParam the error code. */
#define TAVRIN_MSG_ERROR (WM_APP + 3)
/* Frame notification: wParam the address of a TavrinFrameInfo for a frame,
   or 0 with lParam an error code for a failure. */
#define TAVRIN_MSG_FRAME (WM_APP + 2)

/* Error codes kept in the error queue. */
enum TavrinErrorCode {
    TAVRIN_OK = 0,
    TAVRIN_ERR_NOT_READY = 1,
    TAVRIN_ERR_SELECT_CAMERA = 2,
    TAVRIN_ERR_THREAD = 3,
    TAVRIN_ERR_WINDOW = 4,
    TAVRIN_ERR_MEMORY = 5,
    TAVRIN_ERR_DEVICE_COMMAND = 6,
    TAVRIN_ERR_GEOMETRY = 7,
    TAVRIN_ERR_ACQUISITION = 8,
    TAVRIN_ERR_INVALID_ARGUMENT = 9,
    TAVRIN_ERR_NOT_SUPPORTED = 11,
    TAVRIN_ERR_SETTINGS = 12
};

/* ---- Library and handles ---------------------------------------------- */

/* Always 0x01350519. */
TAVRIN_API int32_t Tavrin_GetDllVersion(void);
/* Opens a camera session; notifyWindow (may be 0) receives TAVRIN_MSG_ERROR.
   Returns the new handle, or 0. Failures while opening are queued, and the
   handle is still returned. */
TAVRIN_API TavrinCamera Tavrin_Initialize(HWND notifyWindow);
/* Stops everything the session runs and frees it. */
TAVRIN_API int32_t Tavrin_Release(TavrinCamera camera);

/* ---- Errors ----------------------------------------------------------- */

/* Removes and returns the newest queued error code; 0 when none. */
TAVRIN_API int32_t Tavrin_GetLastError(TavrinCamera camera);

/* ---- Fixed results ---------------------------------------------------- */

TAVRIN_API int32_t Tavrin_GetStatus(TavrinCamera camera, int32_t unused);
/* 0 for a known handle, -1 for an unknown one. */
TAVRIN_API int32_t Tavrin_GetSubSample(TavrinCamera camera);
/* Always 0; for a known handle, 0 is also written through value. */
TAVRIN_API int32_t Tavrin_GetVideoFormat(TavrinCamera camera, int32_t* value);
TAVRIN_API int32_t Tavrin_GetHalfClock(TavrinCamera camera, int32_t* value);
TAVRIN_API int32_t Tavrin_GetSamplingRate(TavrinCamera camera, int32_t* value);

/* Not supported by this camera: they return 0 and post error code 11 to the
   notification window without queueing it. Further arguments are ignored. */
TAVRIN_API int32_t Tavrin_Fps(TavrinCamera camera, ...);
TAVRIN_API int32_t Tavrin_GetCameraType(TavrinCamera camera, ...);
TAVRIN_API int32_t Tavrin_GetCaptureWindowEx(TavrinCamera camera, ...);
TAVRIN_API int32_t Tavrin_GetIOPort(TavrinCamera camera, ...);
TAVRIN_API int32_t Tavrin_SetCameraType(TavrinCamera camera, ...);
TAVRIN_API int32_t Tavrin_SetCaptureWindow(TavrinCamera camera, ...);
TAVRIN_API int32_t Tavrin_SetCaptureWindowEx(TavrinCamera camera, ...);
TAVRIN_API int32_t Tavrin_SetCrossbar(TavrinCamera camera, ...);
TAVRIN_API int32_t Tavrin_SetHalfClock(TavrinCamera camera, ...);
TAVRIN_API int32_t Tavrin_SetIOPort(TavrinCamera camera, ...);
TAVRIN_API int32_t Tavrin_SetSamplingRate(TavrinCamera camera, ...);
TAVRIN_API int32_t Tavrin_SetSubSample(TavrinCamera camera, ...);
TAVRIN_API int32_t Tavrin_Trigger(TavrinCamera camera, ...);

#endif /* TAVRIN_SDK_H */
