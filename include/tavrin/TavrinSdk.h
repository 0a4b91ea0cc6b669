/*
 * Tavrin camera SDK for the USB 3.0 industrial camera 730QV.
 *
 * Every function but Tavrin_GetDllVersion and Tavrin_Initialize takes the
 * camera handle that Tavrin_Initialize returned. Functions return 1 for
 * success and 0 for failure unless stated otherwise; the reason for a failure
 * is queued per camera (Tavrin_GetLastError) and posted to the notification
 * window as TAVRIN_MSG_ERROR. An unknown handle returns 0 (-1 for the getters
 * that say so) and records nothing.
 *
 * Functions may be called from several threads, also on one handle: the
 * calls that start, stop, close, record or take single frames take turns,
 * and each returns once its work is done.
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
    TAVRIN_ERR_SETTINGS = 12,
    /* The same code when a file (an AVI recording) could not be created or
       written, or its wide name not converted. */
    TAVRIN_ERR_FILE = 12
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

/* Removes and returns the newest queued error code; 0 when none.
   The queue keeps the 20 newest codes. While a stream runs with the
   automatic iris off, every frame queues (and posts) code 0, so a real
   error queued during a stream leaves the queue within 20 frames: during a
   stream, watch the notification window's TAVRIN_MSG_ERROR messages, which
   every code reaches. */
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

/* ---- Devices ---------------------------------------------------------- */

/* Cameras are counted when the session is opened (Tavrin_Initialize) and
   named "Tavrin730QV_01", "Tavrin730QV_02", ... in the order of their disks. */

/* Fixed description of the camera, filled by Tavrin_GetCameraInfo. The caller
   sets RecordSize (at least 36, the size of this record). */
typedef struct TavrinCameraInfo {
    uint32_t RecordSize;
    int32_t ImageWidth;    /* 656 */
    int32_t ImageHeight;   /* 494 */
    int32_t GlobalGainMin; /* 0 */
    int32_t GlobalGainMax; /* 1023 */
    int32_t ColorGainMin;  /* 0: this camera has no colour gains */
    int32_t ColorGainMax;  /* 0 */
    int32_t ExposureMin;   /* 2 */
    int32_t ExposureMax;   /* 524 */
} TavrinCameraInfo;

/* Entries of a name list and characters of each entry. */
#define TAVRIN_NAME_LIST_ENTRIES 10
#define TAVRIN_NAME_CHARS 256

/* Opens camera number index (0 to count - 1). Error 2 when the index is out
   of range, the camera does not answer, or a stream or single frame is
   running (stop it first). */
TAVRIN_API int32_t Tavrin_SetDeviceNumber(TavrinCamera camera, int32_t index);
/* Writes the names of the cameras found into names (at most 10) and empties
   the remaining entries. Returns the number of names written. */
TAVRIN_API int32_t Tavrin_EnumDevice(TavrinCamera camera,
                                     char names[TAVRIN_NAME_LIST_ENTRIES][TAVRIN_NAME_CHARS]);
TAVRIN_API int32_t Tavrin_EnumDeviceW(TavrinCamera camera,
                                      WCHAR names[TAVRIN_NAME_LIST_ENTRIES][TAVRIN_NAME_CHARS]);
/* Writes the name of camera index into buffer of size characters (at least
   15). Error 9 for a short or missing buffer or an index out of range. */
TAVRIN_API int32_t Tavrin_GetDeviceName(TavrinCamera camera, int32_t index, char* buffer,
                                        int32_t size);
TAVRIN_API int32_t Tavrin_GetDeviceNameW(TavrinCamera camera, int32_t index, WCHAR* buffer,
                                         int32_t size);
/* Fills info after its RecordSize. Error 9 for a null info, 5 for a
   RecordSize below 36. */
TAVRIN_API int32_t Tavrin_GetCameraInfo(TavrinCamera camera, TavrinCameraInfo* info);

/* ---- Parameters ------------------------------------------------------- */

/* Filter-value ids of Tavrin_SetFilterValue and Tavrin_GetFilterValue, with
   the values each accepts. Only the global gain and the exposure reach the
   camera; the others act on the images in the library. */
enum TavrinFilterId {
    TAVRIN_BRIGHTNESS = 1,         /* -255..255 */
    TAVRIN_CONTRAST = 2,           /* -127..127 */
    TAVRIN_HUE = 3,                /* -360..360 */
    TAVRIN_SATURATION = 4,         /* -255..255 */
    TAVRIN_SHARPNESS = 5,          /* 0..30 */
    TAVRIN_BAYER_GAIN_RGB = 6,     /* red | green << 8 | blue << 16 (bytes) */
    TAVRIN_BAYER_GAIN_RED = 7,     /* percent, 0..800 */
    TAVRIN_BAYER_GAIN_GREEN = 8,   /* percent, 0..800 */
    TAVRIN_BAYER_GAIN_BLUE = 9,    /* percent, 0..800 */
    TAVRIN_BAYER_GAIN_AUTO = 10,   /* automatic white balance: non-zero is on */
    TAVRIN_GAMMA = 11,             /* 0..200, 100 is linear */
    TAVRIN_BAYER_MODE = 12,        /* 0..3, phase of the colour filter pattern */
    TAVRIN_GLOBAL_GAIN = 13,       /* 0..1023, sent to the sensor */
    TAVRIN_COLOR_GAIN_RED = 14,    /* not supported by this camera */
    TAVRIN_COLOR_GAIN_GREEN1 = 15, /* not supported */
    TAVRIN_COLOR_GAIN_GREEN2 = 16, /* not supported */
    TAVRIN_COLOR_GAIN_BLUE = 17,   /* not supported */
    TAVRIN_EXPOSURE_TIME = 18,     /* 2..524, sent to the sensor; larger is shorter */
    TAVRIN_GRAY_MODE = 19,         /* 0..2 */
    TAVRIN_GRAY_GAIN_R = 20,       /* 1/128 units, 0..255 */
    TAVRIN_GRAY_GAIN_G1 = 21,
    TAVRIN_GRAY_GAIN_G2 = 22,
    TAVRIN_GRAY_GAIN_B = 23,
    TAVRIN_GRAY_OFFSET_R = 24, /* -255..255 */
    TAVRIN_GRAY_OFFSET_G1 = 25,
    TAVRIN_GRAY_OFFSET_G2 = 26,
    TAVRIN_GRAY_OFFSET_B = 27
};

/* Sets parameter id. Error 9, with nothing changed, for an unsupported id or
   a value outside its range. The global gain and the exposure are kept even
   when the camera cannot be reached. */
TAVRIN_API int32_t Tavrin_SetFilterValue(TavrinCamera camera, int32_t id, int32_t value);
/* Returns parameter id; success (may be NULL) receives 1, or 0 on failure
   (the result is then 0). Reading the exposure takes about 120 ms. */
TAVRIN_API int32_t Tavrin_GetFilterValue(TavrinCamera camera, int32_t id, int32_t* success);

/* One pair per filter-value id: Tavrin_SetX(camera, value) is
   Tavrin_SetFilterValue(camera, id, value) and Tavrin_GetX(camera, success)
   is Tavrin_GetFilterValue(camera, id, success). */
TAVRIN_API int32_t Tavrin_SetBrightness(TavrinCamera camera, int32_t value);
TAVRIN_API int32_t Tavrin_GetBrightness(TavrinCamera camera, int32_t* success);
TAVRIN_API int32_t Tavrin_SetContrast(TavrinCamera camera, int32_t value);
TAVRIN_API int32_t Tavrin_GetContrast(TavrinCamera camera, int32_t* success);
TAVRIN_API int32_t Tavrin_SetHue(TavrinCamera camera, int32_t value);
TAVRIN_API int32_t Tavrin_GetHue(TavrinCamera camera, int32_t* success);
TAVRIN_API int32_t Tavrin_SetSaturation(TavrinCamera camera, int32_t value);
TAVRIN_API int32_t Tavrin_GetSaturation(TavrinCamera camera, int32_t* success);
TAVRIN_API int32_t Tavrin_SetSharpness(TavrinCamera camera, int32_t value);
TAVRIN_API int32_t Tavrin_GetSharpness(TavrinCamera camera, int32_t* success);
TAVRIN_API int32_t Tavrin_SetBayerGainRGB(TavrinCamera camera, int32_t value);
TAVRIN_API int32_t Tavrin_GetBayerGainRGB(TavrinCamera camera, int32_t* success);
TAVRIN_API int32_t Tavrin_SetBayerGainRed(TavrinCamera camera, int32_t value);
TAVRIN_API int32_t Tavrin_GetBayerGainRed(TavrinCamera camera, int32_t* success);
TAVRIN_API int32_t Tavrin_SetBayerGainGreen(TavrinCamera camera, int32_t value);
TAVRIN_API int32_t Tavrin_GetBayerGainGreen(TavrinCamera camera, int32_t* success);
TAVRIN_API int32_t Tavrin_SetBayerGainBlue(TavrinCamera camera, int32_t value);
TAVRIN_API int32_t Tavrin_GetBayerGainBlue(TavrinCamera camera, int32_t* success);
TAVRIN_API int32_t Tavrin_SetBayerGainAuto(TavrinCamera camera, int32_t value);
TAVRIN_API int32_t Tavrin_GetBayerGainAuto(TavrinCamera camera, int32_t* success);
TAVRIN_API int32_t Tavrin_SetGamma(TavrinCamera camera, int32_t value);
TAVRIN_API int32_t Tavrin_GetGamma(TavrinCamera camera, int32_t* success);
TAVRIN_API int32_t Tavrin_SetBayerMode(TavrinCamera camera, int32_t value);
TAVRIN_API int32_t Tavrin_GetBayerMode(TavrinCamera camera, int32_t* success);
TAVRIN_API int32_t Tavrin_SetGlobalGain(TavrinCamera camera, int32_t value);
TAVRIN_API int32_t Tavrin_GetGlobalGain(TavrinCamera camera, int32_t* success);
TAVRIN_API int32_t Tavrin_SetColorGainRed(TavrinCamera camera, int32_t value);
TAVRIN_API int32_t Tavrin_GetColorGainRed(TavrinCamera camera, int32_t* success);
TAVRIN_API int32_t Tavrin_SetColorGainGreen1(TavrinCamera camera, int32_t value);
TAVRIN_API int32_t Tavrin_GetColorGainGreen1(TavrinCamera camera, int32_t* success);
TAVRIN_API int32_t Tavrin_SetColorGainGreen2(TavrinCamera camera, int32_t value);
TAVRIN_API int32_t Tavrin_GetColorGainGreen2(TavrinCamera camera, int32_t* success);
TAVRIN_API int32_t Tavrin_SetColorGainBlue(TavrinCamera camera, int32_t value);
TAVRIN_API int32_t Tavrin_GetColorGainBlue(TavrinCamera camera, int32_t* success);
TAVRIN_API int32_t Tavrin_SetExposureTime(TavrinCamera camera, int32_t value);
TAVRIN_API int32_t Tavrin_GetExposureTime(TavrinCamera camera, int32_t* success);
TAVRIN_API int32_t Tavrin_SetGrayMode(TavrinCamera camera, int32_t value);
TAVRIN_API int32_t Tavrin_GetGrayMode(TavrinCamera camera, int32_t* success);
TAVRIN_API int32_t Tavrin_SetGrayGainR(TavrinCamera camera, int32_t value);
TAVRIN_API int32_t Tavrin_GetGrayGainR(TavrinCamera camera, int32_t* success);
TAVRIN_API int32_t Tavrin_SetGrayGainG1(TavrinCamera camera, int32_t value);
TAVRIN_API int32_t Tavrin_GetGrayGainG1(TavrinCamera camera, int32_t* success);
TAVRIN_API int32_t Tavrin_SetGrayGainG2(TavrinCamera camera, int32_t value);
TAVRIN_API int32_t Tavrin_GetGrayGainG2(TavrinCamera camera, int32_t* success);
TAVRIN_API int32_t Tavrin_SetGrayGainB(TavrinCamera camera, int32_t value);
TAVRIN_API int32_t Tavrin_GetGrayGainB(TavrinCamera camera, int32_t* success);
TAVRIN_API int32_t Tavrin_SetGrayOffsetR(TavrinCamera camera, int32_t value);
TAVRIN_API int32_t Tavrin_GetGrayOffsetR(TavrinCamera camera, int32_t* success);
TAVRIN_API int32_t Tavrin_SetGrayOffsetG1(TavrinCamera camera, int32_t value);
TAVRIN_API int32_t Tavrin_GetGrayOffsetG1(TavrinCamera camera, int32_t* success);
TAVRIN_API int32_t Tavrin_SetGrayOffsetG2(TavrinCamera camera, int32_t value);
TAVRIN_API int32_t Tavrin_GetGrayOffsetG2(TavrinCamera camera, int32_t* success);
TAVRIN_API int32_t Tavrin_SetGrayOffsetB(TavrinCamera camera, int32_t value);
TAVRIN_API int32_t Tavrin_GetGrayOffsetB(TavrinCamera camera, int32_t* success);

/* ---- Sensor controls -------------------------------------------------- */

/* Mirroring is done in the library; each call also swaps the phase of the
   Bayer mode it mirrors. Without a camera the vertical pair posts code 1
   without queueing it, the horizontal pair queues it. */
TAVRIN_API int32_t Tavrin_SetMirrorV(TavrinCamera camera, int32_t flag);
TAVRIN_API int32_t Tavrin_GetMirrorV(TavrinCamera camera);
TAVRIN_API int32_t Tavrin_SetMirrorH(TavrinCamera camera, int32_t flag);
TAVRIN_API int32_t Tavrin_GetMirrorH(TavrinCamera camera);
/* Automatic iris: 0 off, 1 drives the exposure, 2 drives the global gain.
   Other modes post code 9 without queueing it. */
TAVRIN_API int32_t Tavrin_SetAutoIris(TavrinCamera camera, int32_t mode);
TAVRIN_API int32_t Tavrin_GetAutoIris(TavrinCamera camera, int32_t* success);
/* Not supported by this camera: they fail and post code 1 without queueing. */
TAVRIN_API int32_t Tavrin_WriteSromID(TavrinCamera camera, int32_t address, int32_t value);
TAVRIN_API int32_t Tavrin_ReadSromID(TavrinCamera camera, int32_t address, int32_t* success);
/* Writes value to sensor register (the low 8 bits of each). A failed write
   posts code 6 without queueing it. */
TAVRIN_API int32_t Tavrin_WriteRegister(TavrinCamera camera, int32_t sensorRegister, int32_t value);
/* Returns the byte registers address and address + 1 (low 8 bits) as one
   16-bit value, high byte first. A failed read posts code 1 without queueing. */
TAVRIN_API int32_t Tavrin_ReadRegister(TavrinCamera camera, int32_t address, int32_t* success);
/* The exposure time of the current exposure setting, in microseconds:
   13 x (525 - setting). */
TAVRIN_API int32_t Tavrin_GetRealExposureTime(TavrinCamera camera, int32_t* success);

/* ---- Session ---------------------------------------------------------- */

/* Stops streaming and recording and closes the preview window; the session
   stays usable. */
TAVRIN_API int32_t Tavrin_Close(TavrinCamera camera);

/* ---- Streaming and single frames -------------------------------------- */

/* What a frame notification points to (wParam of TAVRIN_MSG_FRAME). The
   library rewrites it for every frame, so it describes the latest frame;
   read it when the notification arrives. */
typedef struct TavrinFrameInfo {
    int32_t size;         /* bytes of this record */
    int32_t width;        /* pixels per row of the frame */
    int32_t height;       /* rows of the frame */
    int32_t bitsPerPixel; /* 8, 16, 24, 32, 48 or 64 */
    int32_t frameRate;    /* tenths of a frame per second; 0 until measured */
    int32_t reserved;
    void* buffer; /* the callback buffer, or 0 */
} TavrinFrameInfo;

/* Streams frames without a window; take them with Tavrin_GetImage. */
TAVRIN_API int32_t Tavrin_StartPreview(TavrinCamera camera);
/* Stops streaming and recording and waits for the session's threads. */
TAVRIN_API int32_t Tavrin_StopPreview(TavrinCamera camera);
/* Prepares the session once for fast repeated Tavrin_SnapShot calls. */
TAVRIN_API int32_t Tavrin_Capture(TavrinCamera camera);
/* Takes one frame and converts it; with a buffer (size bytes), copies it
   there: rows of the frame, each padded to 4 bytes, top row first when
   topRowFirst is non-zero, else bottom row first. Not while streaming. */
TAVRIN_API int32_t Tavrin_SnapShot(TavrinCamera camera, void* buffer, int32_t size,
                                   int32_t topRowFirst);
/* Copies the latest converted frame, at most once per frame: 0 (nothing
   queued) when no new frame arrived since the last copy. */
TAVRIN_API int32_t Tavrin_GetImage(TavrinCamera camera, void* buffer, int32_t size,
                                   int32_t topRowFirst);

/* ---- Preview and callback --------------------------------------------- */

/* Streams with a preview window: a child of the window given to
   Tavrin_SetPreviewWindow, or a top-level window of the frame's size. The
   window belongs to the calling thread, whose message loop serves it. Only
   from the stopped state (else 0, nothing queued). */
TAVRIN_API int32_t Tavrin_Preview(TavrinCamera camera);
/* Like Tavrin_Preview, and for every frame copies it into buffer (when
   buffer and size are non-zero, rows as for Tavrin_SnapShot) and posts
   TAVRIN_MSG_FRAME to window with the address of a TavrinFrameInfo. A
   buffer too small gives code 5 for every frame and no notification. The
   buffer and window are used until the stream ends (Tavrin_StopPreview,
   Tavrin_Close, Tavrin_Release); a later Tavrin_StartPreview streams
   without them, so the buffer may be freed once the stream has ended. */
TAVRIN_API int32_t Tavrin_CallBackPreview(TavrinCamera camera, HWND window, void* buffer,
                                          int32_t size, int32_t topRowFirst);
/* Where the next preview window goes: a child of parent at (x, y) with the
   given size, in parent's client area; parent 0 for a top-level window. Any
   values are taken; an edge beyond the 32-bit range stops at its end, as for
   CreateWindowExA. */
TAVRIN_API int32_t Tavrin_SetPreviewWindow(TavrinCamera camera, HWND parent, int32_t x, int32_t y,
                                           int32_t width, int32_t height);

/* ---- Recording --------------------------------------------------------- */

/* Streams (with a preview window when showWindow is non-zero) and records
   durationMs milliseconds from the first frame into an AVI file of 24-bit
   frames. The stream goes on after the recording ends. Tavrin_StopPreview,
   Tavrin_Close or Tavrin_Release end it early; the file then holds the frames
   recorded so far. A second recording while one runs is refused (code 1).
   A file that cannot be created, or has no room for its header, gives code
   12 and leaves no file. A disk that fills during the recording ends it
   with code 12: the file then holds the frames whose index still fits (the
   last ones are dropped if need be), or is removed when none does. */
TAVRIN_API int32_t Tavrin_Record(TavrinCamera camera, const char* fileName, uint32_t durationMs,
                                 int32_t showWindow);
/* The same with a UTF-16 file name. */
TAVRIN_API int32_t Tavrin_RecordW(TavrinCamera camera, const WCHAR* fileName, uint32_t durationMs,
                                  int32_t showWindow);

/* ---- Settings dialogs ------------------------------------------------- */

/* The library's own settings dialogs, modal on the calling thread, in
   Japanese when the system's language is Japanese, else in English. A running
   acquisition is stopped around the format dialog and started again. One
   dialog of each kind may be open in the process at a time; another request
   fails with code 1. Tests drive them through SetDialogAutomationHook. */
/* Size, colour mode and polling period; stored for the next sessions. */
TAVRIN_API int32_t Tavrin_SetCameraDlg(TavrinCamera camera, HWND parent);
/* Image adjustments, white balance and the gray-mode settings, live. */
TAVRIN_API int32_t Tavrin_SetImageDlg(TavrinCamera camera, HWND parent);
/* Gain, exposure, mirroring and automatic iris, live. */
TAVRIN_API int32_t Tavrin_SetAnalogDlg(TavrinCamera camera, HWND parent);

/* ---- Frame format ----------------------------------------------------- */

/* Frame size in sensor pixels, before sub-sampling. */
TAVRIN_API int32_t Tavrin_Width(TavrinCamera camera);
TAVRIN_API int32_t Tavrin_Height(TavrinCamera camera);
/* Output bits per pixel: 8, 16, 24, 32, 48 or 64 (16, 48, 64: 10-bit values
   in 16-bit words; 24, 32: B, G, R bytes). A change made while streaming or
   prepared for capture applies from the next start. */
TAVRIN_API int32_t Tavrin_SetColorMode(TavrinCamera camera, int32_t bitsPerPixel);
/* -1 for an unknown handle. */
TAVRIN_API int32_t Tavrin_GetColorMode(TavrinCamera camera);
/* Milliseconds between the polls of the streaming thread; negative values
   are refused. */
TAVRIN_API int32_t Tavrin_SetWaitTime(TavrinCamera camera, int32_t milliseconds);
/* -1 for an unknown handle. */
TAVRIN_API int32_t Tavrin_GetWaitTime(TavrinCamera camera);

/* ---- Still images ----------------------------------------------------- */

/* File types of Tavrin_SaveImage. The name's extension plays no part. In
   every format the top row of the file is row 0 of the frame. Samples of the
   16-, 48- and 64-bit colour modes carry 10 bits: JPEG takes the upper 8 of
   them, PNG and TIFF widen them to 16 bits (16-bit gray << 4, colour << 6). */
enum TavrinImageFileType {
    TAVRIN_FILE_BMP = 0,      /* uncompressed, the colour mode's depth, bottom-up */
    TAVRIN_FILE_RAW = 1,      /* the frame's rows with their padding, no header */
    TAVRIN_FILE_JPEG_100 = 2, /* progressive JPEG, quality 100 */
    TAVRIN_FILE_JPEG_70 = 3,  /* progressive JPEG, quality 70 */
    TAVRIN_FILE_JPEG_20 = 4,  /* progressive JPEG, quality 20 */
    TAVRIN_FILE_PNG = 5,      /* gray, RGB or RGB with alpha, 8 or 16 bits */
    TAVRIN_FILE_TIFF = 6      /* uncompressed, one strip */
};

/* Saves the latest frame (from Tavrin_SnapShot, Tavrin_GetImage or
   streaming) to the file name, replacing an existing file. Error 1 when no
   frame was taken yet or name is NULL. Other failures return 0 without an
   error code: an unknown file type or a file that cannot be opened leave
   the disk untouched. The file is written in full under a temporary name
   in the same folder and only then renamed over name, keeping the
   permissions of the file it replaces: a save that cannot be completed (a
   full disk) leaves no file and an existing file of that name unchanged. */
TAVRIN_API int32_t Tavrin_SaveImage(TavrinCamera camera, const char* name, int32_t fileType);
/* Same with a UTF-16 name; error 1 when it does not convert into 1023 bytes. */
TAVRIN_API int32_t Tavrin_SaveImageW(TavrinCamera camera, const WCHAR* name, int32_t fileType);

#endif /* TAVRIN_SDK_H */
