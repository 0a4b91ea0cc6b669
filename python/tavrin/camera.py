"""Cameras: opening and closing, settings, single frames, and the SDK's calls."""

from __future__ import annotations

import atexit
import contextlib
import ctypes
import os
import threading
import weakref
from collections import deque
from pathlib import Path
from typing import Any, Callable, Deque, Dict, List, Optional, Tuple, Union

import numpy as np

from . import lib as _lib
from ._closing import ClosedOnExit
from ._receiver import Receiver
from .errors import ErrorCode, ErrorEvent, TavrinError
from .files import PathLike, Recording, image_format
from .frames import COLOR_MODES, FrameLayout
from .settings import (
    AutoIris,
    CameraInfo,
    FilterValue,
    checked_int,
    color_gain_range,
    exposure_range,
    global_gain_range,
)
from .stream import Stream, StreamStats

SIMULATED_CAMERAS_VARIABLE = "TAVRIN_SIM_CAMERAS"
# Where a simulated camera is attached, as an attached camera usually is.
SIMULATED_DRIVE = "2"

# The error queue holds this many codes; reading them all empties it.
_ERROR_QUEUE_DEPTH = 20
# Exposure time in microseconds = 13 x (525 - setting).
_LINE_MICROSECONDS = 13
_EXPOSURE_LINES = 525


# ---- Simulated cameras for the process ---------------------------------------

_process_lock = threading.Lock()
_session_opened = False


def _use_simulated(simulated: bool) -> None:
    """Attaches the simulated camera for this process when asked to.

    The library reads TAVRIN_SIM_CAMERAS once, when the first session of the
    process looks for cameras; the variable must be set before that.
    """
    global _session_opened
    with _process_lock:
        if simulated and not os.environ.get(SIMULATED_CAMERAS_VARIABLE):
            if _session_opened:
                raise RuntimeError(
                    "simulated=True must come with the first camera this process opens: "
                    "the library has already looked for cameras without it. Open the "
                    "simulated camera first, or set TAVRIN_SIM_CAMERAS=2 before starting Python"
                )
            os.environ[SIMULATED_CAMERAS_VARIABLE] = SIMULATED_DRIVE
        _session_opened = True


def _camera_names(dll: ctypes.CDLL, handle: int) -> List[str]:
    names = _lib.NameList()
    count = dll.Tavrin_EnumDevice(handle, names)
    return [names[i].value.decode("utf-8", "replace") for i in range(count)]


def list_cameras(*, simulated: bool = False) -> List[str]:
    """The names of the cameras found, in the order of their indices.

    With ``simulated`` the simulated camera is attached for the process
    first (see :class:`Camera`).
    """
    _use_simulated(simulated)
    dll = _lib.load()
    handle = dll.Tavrin_Initialize(None)
    if not handle:
        raise TavrinError(ErrorCode.MEMORY, "Tavrin_Initialize", "no camera session could be made")
    try:
        return _camera_names(dll, handle)
    finally:
        dll.Tavrin_Release(handle)


# ---- The camera ----------------------------------------------------------------

_open_cameras: "weakref.WeakSet[Camera]" = weakref.WeakSet()


@atexit.register
def _close_open_cameras() -> None:
    for camera in list(_open_cameras):
        camera.close()


ErrorCallback = Callable[[ErrorEvent], None]


class Camera(ClosedOnExit):
    """One camera, opened when made and released by :meth:`close`.

    ::

        with tavrin.Camera(simulated=True) as cam:
            image = cam.snap()

    ``index`` chooses among the cameras :func:`list_cameras` names.
    ``simulated=True`` attaches the library's simulated camera for the whole
    process (``TAVRIN_SIM_CAMERAS=2``); the library reads that once, when the
    first camera session of the process looks for cameras, so it must come
    with the first camera (or :func:`list_cameras` call) of the process.

    Errors that the SDK posts while the camera is open (during a stream
    above all) are kept in :attr:`errors` (the newest ``error_history``) and
    passed to ``on_error``, which is called on the camera's receiver thread
    and must return promptly.

    Settings are the SDK's: validated against its ranges before each call
    (``ValueError``, ``TypeError``), and saved by the SDK in the user's
    settings when the camera is closed. Any failed call raises
    :class:`TavrinError` with the SDK's code.
    """

    brightness = FilterValue("Brightness", (-255, 255), "Brightness, -255..255.")
    contrast = FilterValue("Contrast", (-127, 127), "Contrast, -127..127.")
    hue = FilterValue("Hue", (-360, 360), "Hue rotation in degrees, -360..360.")
    saturation = FilterValue("Saturation", (-255, 255), "Saturation, -255..255.")
    sharpness = FilterValue("Sharpness", (0, 30), "Sharpening, 0..30.")
    gamma = FilterValue("Gamma", (0, 200), "Gamma, 0..200; 100 is linear.")
    bayer_mode = FilterValue("BayerMode", (0, 3), "Phase of the colour filter pattern, 0..3.")
    bayer_gain_red = FilterValue("BayerGainRed", (0, 800), "White-balance red gain, percent.")
    bayer_gain_green = FilterValue(
        "BayerGainGreen", (0, 800), "White-balance green gain, percent."
    )
    bayer_gain_blue = FilterValue("BayerGainBlue", (0, 800), "White-balance blue gain, percent.")
    auto_white_balance = FilterValue(
        "BayerGainAuto", (0, 1), "Automatic white balance on or off.", as_bool=True
    )
    global_gain = FilterValue(
        "GlobalGain", global_gain_range, "Sensor gain, the information record's range (0..1023)."
    )
    color_gain_red = FilterValue(
        "ColorGainRed", color_gain_range, "Sensor colour gain; this camera has none."
    )
    color_gain_green1 = FilterValue(
        "ColorGainGreen1", color_gain_range, "Sensor colour gain; this camera has none."
    )
    color_gain_green2 = FilterValue(
        "ColorGainGreen2", color_gain_range, "Sensor colour gain; this camera has none."
    )
    color_gain_blue = FilterValue(
        "ColorGainBlue", color_gain_range, "Sensor colour gain; this camera has none."
    )
    exposure = FilterValue(
        "ExposureTime",
        exposure_range,
        "Exposure in the sensor's unit (2..524), larger is shorter; reading it takes 120 ms.",
    )
    gray_mode = FilterValue("GrayMode", (0, 2), "Gray mode of the 8-bit output, 0..2.")
    gray_gain_r = FilterValue("GrayGainR", (0, 255), "Gray-mode gain, 1/128 units.")
    gray_gain_g1 = FilterValue("GrayGainG1", (0, 255), "Gray-mode gain, 1/128 units.")
    gray_gain_g2 = FilterValue("GrayGainG2", (0, 255), "Gray-mode gain, 1/128 units.")
    gray_gain_b = FilterValue("GrayGainB", (0, 255), "Gray-mode gain, 1/128 units.")
    gray_offset_r = FilterValue("GrayOffsetR", (-255, 255), "Gray-mode offset, -255..255.")
    gray_offset_g1 = FilterValue("GrayOffsetG1", (-255, 255), "Gray-mode offset, -255..255.")
    gray_offset_g2 = FilterValue("GrayOffsetG2", (-255, 255), "Gray-mode offset, -255..255.")
    gray_offset_b = FilterValue("GrayOffsetB", (-255, 255), "Gray-mode offset, -255..255.")

    # What `settings()` reports, in this order.
    SETTINGS: Tuple[str, ...] = (
        "color_mode",
        "wait_time",
        "exposure",
        "exposure_us",
        "global_gain",
        "auto_iris",
        "mirror_v",
        "mirror_h",
        "brightness",
        "contrast",
        "hue",
        "saturation",
        "sharpness",
        "gamma",
        "bayer_mode",
        "auto_white_balance",
        "bayer_gain_red",
        "bayer_gain_green",
        "bayer_gain_blue",
        "bayer_gain_rgb",
        "gray_mode",
        "gray_gain_r",
        "gray_gain_g1",
        "gray_gain_g2",
        "gray_gain_b",
        "gray_offset_r",
        "gray_offset_g1",
        "gray_offset_g2",
        "gray_offset_b",
    )

    def __init__(
        self,
        index: int = 0,
        *,
        simulated: bool = False,
        on_error: Optional[ErrorCallback] = None,
        error_history: int = 1000,
    ) -> None:
        index = checked_int("index", index, 0, 2**31 - 1)
        self._lib = _lib.load()
        self._handle = 0
        self._closed = False
        self._close_lock = threading.Lock()
        self._call_lock = threading.Lock()
        self._errors: Deque[ErrorEvent] = deque(maxlen=error_history)
        self._errors_lock = threading.Lock()
        self._on_error = on_error
        self._stream_ref: Optional["weakref.ReferenceType[Stream]"] = None
        self._last_stats = StreamStats()
        self._info: Optional[CameraInfo] = None
        self._index = index
        _use_simulated(simulated)
        self._receiver = Receiver(self._record_error)
        try:
            self._open(index)
        except BaseException:
            self.close()
            raise
        _open_cameras.add(self)

    def _open(self, index: int) -> None:
        dll = self._lib
        window = self._receiver.window
        self._handle = self._receiver.call(lambda: dll.Tavrin_Initialize(window))
        if not self._handle:
            raise TavrinError(
                ErrorCode.MEMORY, "Tavrin_Initialize", "no camera session could be made"
            )
        # What opening queued (for instance 12 on the first run, when the user's
        # settings are made) was posted to the receiver as well.
        self._take_queued_codes()
        count = len(_camera_names(dll, self._handle))
        if count == 0:
            raise TavrinError(
                ErrorCode.SELECT_CAMERA,
                "Tavrin_Initialize",
                "no camera found (simulated=True attaches the simulated one)",
            )
        if index != 0:
            self._call("Tavrin_SetDeviceNumber", index)

    # ---- Lifetime ----------------------------------------------------------

    def close(self) -> None:
        """Stops what the camera runs and releases it; any stream ends.

        May be called from any thread, and more than once.
        """
        with self._close_lock:
            if self._closed:
                return
            self._closed = True
        _open_cameras.discard(self)
        receiver = getattr(self, "_receiver", None)
        try:
            stream = self._active_stream()
            if stream is not None:
                stream.close()
            handle, self._handle = self._handle, 0
            if handle and receiver is not None:
                try:
                    receiver.call(lambda: self._lib.Tavrin_Release(handle))
                except RuntimeError:
                    pass  # the receiver had ended: nothing of ours is left to release
        finally:
            if receiver is not None:
                receiver.stop()

    @property
    def closed(self) -> bool:
        return self._closed

    def __repr__(self) -> str:
        state = "closed" if self._closed else f"handle {self._handle}"
        return f"<tavrin.Camera index {self._index}, {state}>"

    @property
    def handle(self) -> int:
        """The SDK's camera handle, for calls through :mod:`tavrin.lib`."""
        self._require_open("handle")
        return self._handle

    # ---- Calls and their errors ---------------------------------------------

    def _require_open(self, function: str) -> None:
        if self._closed or not self._handle:
            raise TavrinError(ErrorCode.NOT_READY, function, "the camera is closed")

    def _take_queued_codes(self) -> Tuple[int, ...]:
        """Empties the SDK's error queue; its non-zero codes, newest first."""
        codes = []
        for _ in range(_ERROR_QUEUE_DEPTH):
            code = self._lib.Tavrin_GetLastError(self._handle)
            if code != 0:
                codes.append(code)
        return tuple(codes)

    def _run_checked(
        self, function: str, call: Callable[[], Any], succeeded: Callable[[Any], bool]
    ) -> Any:
        """Runs call with the queue emptied first, so that a failure's code is its own.

        Streamed frames queue code 0 on top of a failure's code, so every
        entry is read, not only the newest.
        """
        self._require_open(function)
        # A thread holding the lock may be waiting for the receiver to run a
        # call for it, so the receiver (an on_error handler) never waits for it.
        on_receiver = threading.current_thread() is self._receiver.thread
        with contextlib.nullcontext() if on_receiver else self._call_lock:
            self._take_queued_codes()
            result = call()
            if succeeded(result):
                return result
            codes = self._take_queued_codes()
        raise TavrinError(codes[0] if codes else 0, function, queued=codes[1:])

    def _call(self, function: str, *arguments: Any) -> int:
        export = getattr(self._lib, function)
        return self._run_checked(
            function, lambda: export(self._handle, *arguments), lambda result: result == 1
        )

    def _get(self, function: str, *arguments: Any) -> int:
        export = getattr(self._lib, function)
        success = ctypes.c_int32(0)

        def call() -> int:
            return export(self._handle, *arguments, ctypes.byref(success))

        return self._run_checked(function, call, lambda _: success.value == 1)

    def _on_receiver(self, function: str, export: Callable[[], int]) -> int:
        """A call that makes or removes the SDK's windows, run on the receiver."""
        return self._run_checked(
            function, lambda: self._receiver.call(export), lambda result: result == 1
        )

    # ---- Errors posted by the SDK ------------------------------------------

    def _record_error(self, event: ErrorEvent) -> None:
        with self._errors_lock:
            self._errors.append(event)
        if self._on_error is not None:
            self._on_error(event)

    @property
    def errors(self) -> List[ErrorEvent]:
        """Errors the SDK posted while the camera was open, oldest first."""
        with self._errors_lock:
            return list(self._errors)

    def clear_errors(self) -> None:
        with self._errors_lock:
            self._errors.clear()

    # ---- Description -------------------------------------------------------

    @property
    def index(self) -> int:
        return self._index

    @property
    def name(self) -> str:
        """The camera's name, such as ``Tavrin730QV_01``."""
        buffer = ctypes.create_string_buffer(_lib.TAVRIN_NAME_CHARS)
        self._call("Tavrin_GetDeviceName", self._index, buffer, len(buffer))
        return buffer.value.decode("utf-8", "replace")

    @property
    def info(self) -> CameraInfo:
        """The camera information record (sizes and sensor ranges)."""
        if self._info is None:
            record = _lib.TavrinCameraInfo()
            record.RecordSize = ctypes.sizeof(record)
            self._call("Tavrin_GetCameraInfo", ctypes.byref(record))
            self._info = CameraInfo(
                record.ImageWidth,
                record.ImageHeight,
                record.GlobalGainMin,
                record.GlobalGainMax,
                record.ColorGainMin,
                record.ColorGainMax,
                record.ExposureMin,
                record.ExposureMax,
            )
        return self._info

    @property
    def width(self) -> int:
        """Frame width in pixels."""
        self._require_open("Tavrin_Width")
        return int(self._lib.Tavrin_Width(self._handle))

    @property
    def height(self) -> int:
        """Frame height in rows."""
        self._require_open("Tavrin_Height")
        return int(self._lib.Tavrin_Height(self._handle))

    def settings(self) -> Dict[str, Any]:
        """Every setting's current value, by property name."""
        return {name: getattr(self, name) for name in self.SETTINGS}

    # ---- Settings with exports of their own ----------------------------------

    @property
    def color_mode(self) -> int:
        """Bits per pixel of the frames: 8, 16, 24, 32, 48 or 64.

        A change made while streaming applies from the next start.
        """
        self._require_open("Tavrin_GetColorMode")
        return int(self._lib.Tavrin_GetColorMode(self._handle))

    @color_mode.setter
    def color_mode(self, bits: int) -> None:
        number = checked_int("color_mode", bits, 8, 64)
        if number not in COLOR_MODES:
            raise ValueError(f"color_mode must be one of {COLOR_MODES}, not {number}")
        self._call("Tavrin_SetColorMode", number)

    @property
    def wait_time(self) -> int:
        """Milliseconds the SDK's capture thread rests between frames.

        0 takes every frame as the camera delivers it; the default 10 limits
        a stream to about 100 frames per second. :meth:`stream` uses 0 unless
        told otherwise.
        """
        self._require_open("Tavrin_GetWaitTime")
        return int(self._lib.Tavrin_GetWaitTime(self._handle))

    @wait_time.setter
    def wait_time(self, milliseconds: int) -> None:
        self._call("Tavrin_SetWaitTime", checked_int("wait_time", milliseconds, 0, 2**31 - 1))

    @property
    def exposure_us(self) -> int:
        """Exposure time in microseconds, 13 x (525 - exposure).

        Set, it takes the nearest exposure setting the sensor has.
        """
        return self._get("Tavrin_GetRealExposureTime")

    @exposure_us.setter
    def exposure_us(self, microseconds: Union[int, float]) -> None:
        low, high = exposure_range(self.info)
        shortest = _LINE_MICROSECONDS * (_EXPOSURE_LINES - high)
        longest = _LINE_MICROSECONDS * (_EXPOSURE_LINES - low)
        if isinstance(microseconds, bool) or not isinstance(microseconds, (int, float)):
            raise TypeError(f"exposure_us takes a number, not {type(microseconds).__name__}")
        if not shortest <= microseconds <= longest:
            raise ValueError(
                f"exposure_us must be within {shortest}..{longest}, not {microseconds}"
            )
        setting = _EXPOSURE_LINES - round(microseconds / _LINE_MICROSECONDS)
        self._call("Tavrin_SetExposureTime", min(max(setting, low), high))

    @property
    def bayer_gain_rgb(self) -> Tuple[int, int, int]:
        """The three white-balance gains' low bytes as (red, green, blue)."""
        packed = self._get("Tavrin_GetBayerGainRGB")
        return (packed & 0xFF, (packed >> 8) & 0xFF, (packed >> 16) & 0xFF)

    @bayer_gain_rgb.setter
    def bayer_gain_rgb(self, gains: Tuple[int, int, int]) -> None:
        red, green, blue = (
            checked_int(f"bayer_gain_rgb[{i}]", gain, 0, 255) for i, gain in enumerate(gains)
        )
        self._call("Tavrin_SetBayerGainRGB", red | green << 8 | blue << 16)

    @property
    def mirror_v(self) -> bool:
        """Vertical mirroring (rows upside down)."""
        self._require_open("Tavrin_GetMirrorV")
        return bool(self._lib.Tavrin_GetMirrorV(self._handle))

    @mirror_v.setter
    def mirror_v(self, flag: bool) -> None:
        # Every SDK call changes the Bayer phase, whether the flag changes or
        # not: a repeated assignment must not reach it.
        if bool(flag) != self.mirror_v:
            self._call("Tavrin_SetMirrorV", 1 if flag else 0)

    @property
    def mirror_h(self) -> bool:
        """Horizontal mirroring (columns right to left)."""
        self._require_open("Tavrin_GetMirrorH")
        return bool(self._lib.Tavrin_GetMirrorH(self._handle))

    @mirror_h.setter
    def mirror_h(self, flag: bool) -> None:
        if bool(flag) != self.mirror_h:
            self._call("Tavrin_SetMirrorH", 1 if flag else 0)

    @property
    def auto_iris(self) -> AutoIris:
        """The automatic iris: off, or driving the exposure or the gain."""
        return AutoIris(self._get("Tavrin_GetAutoIris"))

    @auto_iris.setter
    def auto_iris(self, mode: int) -> None:
        self._call("Tavrin_SetAutoIris", checked_int("auto_iris", mode, 0, 2))

    # ---- Frames ------------------------------------------------------------

    def _layout(self) -> FrameLayout:
        return FrameLayout(self.width, self.height, self.color_mode)

    def snap(self, *, rgb: bool = False) -> np.ndarray:
        """Takes one frame: a new array shaped for the colour mode, rows top first.

        8 bits: ``(h, w)`` uint8 mosaic; 16: ``(h, w)`` uint16; 24: ``(h, w,
        3)`` uint8 B, G, R; 32: ``(h, w, 4)``; 48 and 64: ``(h, w, 3)`` and
        ``(h, w, 4)`` uint16. 16-bit samples hold 10-bit values. ``rgb=True``
        gives R, G, B order. Not while a stream runs.
        """
        layout = self._layout()
        buffer = layout.allocate()
        self._call("Tavrin_SnapShot", buffer.ctypes.data, layout.nbytes, 1)
        return layout.array(buffer, rgb)

    def stream(
        self,
        *,
        queue_size: int = 4,
        rgb: bool = False,
        timeout: Optional[float] = 5.0,
        wait_time: Optional[int] = 0,
    ) -> "Stream":
        """Starts streaming; iterate over the result for :class:`Frame` objects.

        ::

            for frame in cam.stream():
                process(frame.image)
                if done:
                    break          # the stream stops here

        A stream that only the loop holds stops when the loop is left; one
        kept in a variable stops at :meth:`Stream.close` or at the end of its
        ``with`` block. Frames wait in a queue of ``queue_size``; when the
        program falls behind, the oldest are dropped (:attr:`stats`).
        Iteration raises :class:`StreamTimeout` when no frame comes for
        ``timeout`` seconds, and ends when the stream is closed, also when
        the camera is closed from another thread. ``wait_time`` is the SDK's rest
        between frames for this stream (0 takes every frame; None keeps the
        camera's setting).
        """
        return Stream(self, queue_size=queue_size, rgb=rgb, timeout=timeout, wait_time=wait_time)

    def _active_stream(self) -> Optional["Stream"]:
        stream = self._stream_ref() if self._stream_ref is not None else None
        return stream if stream is not None and not stream.closed else None

    @property
    def stats(self) -> StreamStats:
        """Counts of the running stream, or of the last one."""
        stream = self._active_stream()
        return stream.stats if stream is not None else self._last_stats

    # ---- Stills and recordings --------------------------------------------------

    def save(self, path: PathLike, format: Union[str, int, None] = None) -> Path:
        """Saves the latest frame (snapped or streamed) as a still image.

        The format comes from ``format`` (``"png"``, ``"jpeg70"``,
        :class:`ImageFormat`, ...) or else from the name's suffix (``.bmp``,
        ``.raw``, ``.jpg``/``.jpeg`` at quality 100, ``.png``, ``.tif``/``.tiff``).
        """
        file_type = image_format(path, format)
        name = os.fsencode(path)
        try:
            self._call("Tavrin_SaveImage", name, int(file_type))
        except TavrinError as error:
            if error.code == 0:
                raise TavrinError(0, "Tavrin_SaveImage", f"{os.fsdecode(name)} was not written")
            raise
        return Path(os.fsdecode(name))

    def record(
        self, path: PathLike, seconds: Optional[float] = None, *, show_window: bool = False
    ) -> Any:
        """Records an AVI file of 24-bit frames.

        With ``seconds``, records that long, waits until the file is
        finished, stops the camera and returns the file's path. Without,
        returns a :class:`Recording` to use with ``with``: the recording runs
        until the block ends. Not while a stream runs.
        """
        if seconds is None:
            return Recording(self, path, None, show_window)
        with Recording(self, path, seconds, show_window) as recording:
            recording.wait()
        return recording.path

    # ---- Dialogs -------------------------------------------------------------

    def show_format_dialog(self, parent: Optional[int] = None) -> None:
        """The SDK's size and colour mode dialog, modal on this thread."""
        if self._active_stream() is not None:
            raise TavrinError(
                ErrorCode.NOT_READY,
                "Tavrin_SetCameraDlg",
                "close the stream first: the dialog restarts the camera without it",
            )
        self._dialog("Tavrin_SetCameraDlg", parent)

    def show_image_dialog(self, parent: Optional[int] = None) -> None:
        """The SDK's image adjustment and white balance dialog, modal on this thread."""
        self._dialog("Tavrin_SetImageDlg", parent)

    def show_analog_dialog(self, parent: Optional[int] = None) -> None:
        """The SDK's gain, exposure and mirroring dialog, modal on this thread."""
        self._dialog("Tavrin_SetAnalogDlg", parent)

    def _dialog(self, function: str, parent: Optional[int]) -> None:
        if not display_present():
            raise RuntimeError(
                "no display (DISPLAY is not set, or TAVRIN_DISPLAY=off): nobody could answer "
                "the dialog, and it would wait for ever"
            )
        self._require_open(function)
        export = getattr(self._lib, function)
        # Modal: held for as long as a person takes, so without the call lock.
        self._take_queued_codes()
        if export(self._handle, parent) != 1:
            codes = self._take_queued_codes()
            raise TavrinError(codes[0] if codes else 0, function, queued=codes[1:])


def display_present() -> bool:
    """Whether the SDK's windows and dialogs can be shown to a person."""
    if os.environ.get("TAVRIN_DISPLAY", "").lower() == "off":
        return False
    return bool(os.environ.get("DISPLAY") or os.environ.get("WAYLAND_DISPLAY"))
