"""The SDK's C interface, declared once for ctypes.

Every ``Tavrin_*`` export of ``libTavrinSdk_USB3_730QV.so`` and the platform
functions this package uses, with the argument and result types of
``TavrinSdk.h`` and ``TavrinPlatform.h``. The library is loaded on first use:
from the path in ``TAVRIN_LIBRARY`` when that is set, otherwise by its SONAME
through the dynamic linker's search (``LD_LIBRARY_PATH``, the linker cache).

    >>> from tavrin import lib
    >>> hex(lib.Tavrin_GetDllVersion())
    '0x1350519'

Functions are reached as attributes of this module (``lib.Tavrin_Width``) or
of the object that :func:`load` returns.
"""

from __future__ import annotations

import ctypes
import os
import threading
from ctypes import (
    CFUNCTYPE,
    POINTER,
    Structure,
    c_char,
    c_char_p,
    c_int,
    c_int32,
    c_size_t,
    c_ssize_t,
    c_uint16,
    c_uint32,
    c_void_p,
)
from typing import Any, Dict, FrozenSet, Optional, Sequence, Tuple

SONAME = "libTavrinSdk_USB3_730QV.so.1"
LIBRARY_VARIABLE = "TAVRIN_LIBRARY"

# ---- Scalar types of the headers ------------------------------------------

TavrinCamera = c_uint32
BOOL = c_int32
WORD = c_uint16
DWORD = c_uint32
UINT = c_uint32
LONG = c_int32
WCHAR = c_uint16  # UTF-16 code unit
WPARAM = c_size_t
LPARAM = c_ssize_t
LRESULT = c_ssize_t
INT_PTR = c_ssize_t
HANDLE = c_void_p  # HWND, HINSTANCE, HMENU, HICON, HCURSOR, HBRUSH: opaque numbers

# ---- Constants ------------------------------------------------------------

WM_NULL = 0x0000
WM_CLOSE = 0x0010
WM_QUIT = 0x0012
WM_APP = 0x8000
PM_NOREMOVE = 0x0000
PM_REMOVE = 0x0001
VK_ESCAPE = 0x1B
IDOK = 1
IDCANCEL = 2
DIALOG_AUTOMATION_CREATED = 1
DIALOG_AUTOMATION_IDLE = 2

TAVRIN_MSG_FRAME = WM_APP + 2
TAVRIN_MSG_ERROR = WM_APP + 3
TAVRIN_NAME_LIST_ENTRIES = 10
TAVRIN_NAME_CHARS = 256
TAVRIN_DLL_VERSION = 0x01350519

# ---- Records ----------------------------------------------------------------


class POINT(Structure):
    _fields_ = [("x", LONG), ("y", LONG)]


class MSG(Structure):
    _fields_ = [
        ("hwnd", HANDLE),
        ("message", UINT),
        ("wParam", WPARAM),
        ("lParam", LPARAM),
        ("time", DWORD),
        ("pt", POINT),
    ]


WNDPROC = CFUNCTYPE(LRESULT, HANDLE, UINT, WPARAM, LPARAM)
DLGPROC = CFUNCTYPE(INT_PTR, HANDLE, UINT, WPARAM, LPARAM)
DIALOGAUTOMATIONPROC = CFUNCTYPE(BOOL, HANDLE, UINT, c_void_p)


class WNDCLASSEXA(Structure):
    _fields_ = [
        ("cbSize", UINT),
        ("style", UINT),
        ("lpfnWndProc", WNDPROC),
        ("cbClsExtra", c_int),
        ("cbWndExtra", c_int),
        ("hInstance", HANDLE),
        ("hIcon", HANDLE),
        ("hCursor", HANDLE),
        ("hbrBackground", HANDLE),
        ("lpszMenuName", c_char_p),
        ("lpszClassName", c_char_p),
        ("hIconSm", HANDLE),
    ]


class TavrinCameraInfo(Structure):
    _fields_ = [
        ("RecordSize", c_uint32),
        ("ImageWidth", c_int32),
        ("ImageHeight", c_int32),
        ("GlobalGainMin", c_int32),
        ("GlobalGainMax", c_int32),
        ("ColorGainMin", c_int32),
        ("ColorGainMax", c_int32),
        ("ExposureMin", c_int32),
        ("ExposureMax", c_int32),
    ]


class TavrinFrameInfo(Structure):
    _fields_ = [
        ("size", c_int32),
        ("width", c_int32),
        ("height", c_int32),
        ("bitsPerPixel", c_int32),
        ("frameRate", c_int32),
        ("reserved", c_int32),
        ("buffer", c_void_p),
    ]


NameList = c_char * TAVRIN_NAME_CHARS * TAVRIN_NAME_LIST_ENTRIES
WideNameList = WCHAR * TAVRIN_NAME_CHARS * TAVRIN_NAME_LIST_ENTRIES

# ---- Declarations -----------------------------------------------------------

_i32 = c_int32
_p_i32 = POINTER(c_int32)
_cam = TavrinCamera
_wstr = POINTER(WCHAR)

# The 27 parameters that have a setter and a getter of their own, in the
# order of their filter-value ids (1 to 27).
FILTER_VALUE_NAMES: Tuple[str, ...] = (
    "Brightness",
    "Contrast",
    "Hue",
    "Saturation",
    "Sharpness",
    "BayerGainRGB",
    "BayerGainRed",
    "BayerGainGreen",
    "BayerGainBlue",
    "BayerGainAuto",
    "Gamma",
    "BayerMode",
    "GlobalGain",
    "ColorGainRed",
    "ColorGainGreen1",
    "ColorGainGreen2",
    "ColorGainBlue",
    "ExposureTime",
    "GrayMode",
    "GrayGainR",
    "GrayGainG1",
    "GrayGainG2",
    "GrayGainB",
    "GrayOffsetR",
    "GrayOffsetG1",
    "GrayOffsetG2",
    "GrayOffsetB",
)

# Exports that take the handle and then anything: this camera does not
# support them, and ctypes passes extra arguments by its default rules.
VARIADIC: FrozenSet[str] = frozenset(
    {
        "Tavrin_Fps",
        "Tavrin_GetCameraType",
        "Tavrin_GetCaptureWindowEx",
        "Tavrin_GetIOPort",
        "Tavrin_SetCameraType",
        "Tavrin_SetCaptureWindow",
        "Tavrin_SetCaptureWindowEx",
        "Tavrin_SetCrossbar",
        "Tavrin_SetHalfClock",
        "Tavrin_SetIOPort",
        "Tavrin_SetSamplingRate",
        "Tavrin_SetSubSample",
        "Tavrin_Trigger",
    }
)

Signature = Tuple[Any, Tuple[Any, ...]]


def _sdk_functions() -> Dict[str, Signature]:
    functions: Dict[str, Signature] = {
        "Tavrin_GetDllVersion": (_i32, ()),
        "Tavrin_Initialize": (_cam, (HANDLE,)),
        "Tavrin_Release": (_i32, (_cam,)),
        "Tavrin_GetLastError": (_i32, (_cam,)),
        "Tavrin_GetStatus": (_i32, (_cam, _i32)),
        "Tavrin_GetSubSample": (_i32, (_cam,)),
        "Tavrin_GetVideoFormat": (_i32, (_cam, _p_i32)),
        "Tavrin_GetHalfClock": (_i32, (_cam, _p_i32)),
        "Tavrin_GetSamplingRate": (_i32, (_cam, _p_i32)),
        "Tavrin_SetDeviceNumber": (_i32, (_cam, _i32)),
        "Tavrin_EnumDevice": (_i32, (_cam, POINTER(c_char * TAVRIN_NAME_CHARS))),
        "Tavrin_EnumDeviceW": (_i32, (_cam, POINTER(WCHAR * TAVRIN_NAME_CHARS))),
        "Tavrin_GetDeviceName": (_i32, (_cam, _i32, POINTER(c_char), _i32)),
        "Tavrin_GetDeviceNameW": (_i32, (_cam, _i32, _wstr, _i32)),
        "Tavrin_GetCameraInfo": (_i32, (_cam, POINTER(TavrinCameraInfo))),
        "Tavrin_SetFilterValue": (_i32, (_cam, _i32, _i32)),
        "Tavrin_GetFilterValue": (_i32, (_cam, _i32, _p_i32)),
        "Tavrin_SetMirrorV": (_i32, (_cam, _i32)),
        "Tavrin_GetMirrorV": (_i32, (_cam,)),
        "Tavrin_SetMirrorH": (_i32, (_cam, _i32)),
        "Tavrin_GetMirrorH": (_i32, (_cam,)),
        "Tavrin_SetAutoIris": (_i32, (_cam, _i32)),
        "Tavrin_GetAutoIris": (_i32, (_cam, _p_i32)),
        "Tavrin_WriteSromID": (_i32, (_cam, _i32, _i32)),
        "Tavrin_ReadSromID": (_i32, (_cam, _i32, _p_i32)),
        "Tavrin_WriteRegister": (_i32, (_cam, _i32, _i32)),
        "Tavrin_ReadRegister": (_i32, (_cam, _i32, _p_i32)),
        "Tavrin_GetRealExposureTime": (_i32, (_cam, _p_i32)),
        "Tavrin_Close": (_i32, (_cam,)),
        "Tavrin_StartPreview": (_i32, (_cam,)),
        "Tavrin_StopPreview": (_i32, (_cam,)),
        "Tavrin_Capture": (_i32, (_cam,)),
        "Tavrin_SnapShot": (_i32, (_cam, c_void_p, _i32, _i32)),
        "Tavrin_GetImage": (_i32, (_cam, c_void_p, _i32, _i32)),
        "Tavrin_Preview": (_i32, (_cam,)),
        "Tavrin_CallBackPreview": (_i32, (_cam, HANDLE, c_void_p, _i32, _i32)),
        "Tavrin_SetPreviewWindow": (_i32, (_cam, HANDLE, _i32, _i32, _i32, _i32)),
        "Tavrin_Record": (_i32, (_cam, c_char_p, c_uint32, _i32)),
        "Tavrin_RecordW": (_i32, (_cam, _wstr, c_uint32, _i32)),
        "Tavrin_SetCameraDlg": (_i32, (_cam, HANDLE)),
        "Tavrin_SetImageDlg": (_i32, (_cam, HANDLE)),
        "Tavrin_SetAnalogDlg": (_i32, (_cam, HANDLE)),
        "Tavrin_Width": (_i32, (_cam,)),
        "Tavrin_Height": (_i32, (_cam,)),
        "Tavrin_SetColorMode": (_i32, (_cam, _i32)),
        "Tavrin_GetColorMode": (_i32, (_cam,)),
        "Tavrin_SetWaitTime": (_i32, (_cam, _i32)),
        "Tavrin_GetWaitTime": (_i32, (_cam,)),
        "Tavrin_SaveImage": (_i32, (_cam, c_char_p, _i32)),
        "Tavrin_SaveImageW": (_i32, (_cam, _wstr, _i32)),
    }
    for name in VARIADIC:
        functions[name] = (_i32, (_cam,))
    for name in FILTER_VALUE_NAMES:
        functions["Tavrin_Set" + name] = (_i32, (_cam, _i32))
        functions["Tavrin_Get" + name] = (_i32, (_cam, _p_i32))
    return functions


# The platform functions the package uses: a receiver window with its message
# loop, and the dialog automation that lets a program (or a test) answer the
# settings dialogs.
PLATFORM_FUNCTIONS: Dict[str, Signature] = {
    "RegisterClassExA": (WORD, (POINTER(WNDCLASSEXA),)),
    "UnregisterClassA": (BOOL, (c_char_p, HANDLE)),
    "CreateWindowExA": (
        HANDLE,
        (DWORD, c_char_p, c_char_p, DWORD, c_int, c_int, c_int, c_int, HANDLE, HANDLE, HANDLE,
         c_void_p),
    ),
    "DestroyWindow": (BOOL, (HANDLE,)),
    "IsWindow": (BOOL, (HANDLE,)),
    "DefWindowProcA": (LRESULT, (HANDLE, UINT, WPARAM, LPARAM)),
    "PostMessageA": (BOOL, (HANDLE, UINT, WPARAM, LPARAM)),
    "PostQuitMessage": (None, (c_int,)),
    "GetMessageA": (BOOL, (POINTER(MSG), HANDLE, UINT, UINT)),
    "PeekMessageA": (BOOL, (POINTER(MSG), HANDLE, UINT, UINT, UINT)),
    "TranslateMessage": (BOOL, (POINTER(MSG),)),
    "DispatchMessageA": (LRESULT, (POINTER(MSG),)),
    "GetCurrentThreadId": (DWORD, ()),
    "SetDialogAutomationHook": (None, (DIALOGAUTOMATIONPROC, c_void_p)),
    "DialogInputClose": (BOOL, (HANDLE,)),
    "DialogInputKey": (BOOL, (HANDLE, UINT)),
}

SDK_FUNCTIONS: Dict[str, Signature] = _sdk_functions()

# ---- Loading ----------------------------------------------------------------

_lock = threading.Lock()
_library: Optional[ctypes.CDLL] = None


def library_path() -> str:
    """What :func:`load` passes to the dynamic linker."""
    return os.environ.get(LIBRARY_VARIABLE) or SONAME


def _declare(dll: ctypes.CDLL, table: Dict[str, Signature]) -> None:
    for name, (result, arguments) in table.items():
        function = getattr(dll, name)
        function.restype = result
        function.argtypes = list(arguments)


def load() -> ctypes.CDLL:
    """The SDK's library with every function declared; loaded once per process.

    Raises ``OSError`` naming both ways of finding the library when the
    dynamic linker cannot load it.
    """
    global _library
    with _lock:
        if _library is None:
            path = library_path()
            try:
                dll = ctypes.CDLL(path)
            except OSError as error:
                raise OSError(
                    f"cannot load the Tavrin SDK ({path}): {error}. Install the SDK, add its "
                    f"folder to LD_LIBRARY_PATH, or set {LIBRARY_VARIABLE} to the library's path"
                ) from error
            _declare(dll, SDK_FUNCTIONS)
            _declare(dll, PLATFORM_FUNCTIONS)
            _library = dll
        return _library


def declared_names() -> Sequence[str]:
    """Every function name this module declares."""
    return sorted(list(SDK_FUNCTIONS) + list(PLATFORM_FUNCTIONS))


def __getattr__(name: str) -> Any:
    if name in SDK_FUNCTIONS or name in PLATFORM_FUNCTIONS:
        return getattr(load(), name)
    raise AttributeError(f"module {__name__!r} has no attribute {name!r}")
