"""Files the camera writes: still images and AVI recordings."""

from __future__ import annotations

import enum
import os
import time
from pathlib import Path
from typing import TYPE_CHECKING, Any, Dict, Optional, Union

from .errors import ErrorCode, TavrinError

if TYPE_CHECKING:
    from .camera import Camera

PathLike = Union[str, "os.PathLike[str]"]

_LONGEST_RECORDING_MS = 0xFFFFFFFF
# Beyond a recording's length: the wait for its first frame and for the file
# to be finished, generous for slow machines.
_RECORDING_MARGIN_S = 5.0
_FILE_CHECK_INTERVAL_S = 0.02


class ImageFormat(enum.IntEnum):
    """Still-image file types of ``Tavrin_SaveImage``."""

    BMP = 0
    RAW = 1
    JPEG_100 = 2
    JPEG_70 = 3
    JPEG_20 = 4
    PNG = 5
    TIFF = 6


_FORMAT_NAMES: Dict[str, ImageFormat] = {
    "bmp": ImageFormat.BMP,
    "raw": ImageFormat.RAW,
    "jpeg": ImageFormat.JPEG_100,
    "jpg": ImageFormat.JPEG_100,
    "jpeg100": ImageFormat.JPEG_100,
    "jpeg70": ImageFormat.JPEG_70,
    "jpeg20": ImageFormat.JPEG_20,
    "png": ImageFormat.PNG,
    "tiff": ImageFormat.TIFF,
    "tif": ImageFormat.TIFF,
}


def image_format(path: PathLike, format: Union[str, int, None] = None) -> ImageFormat:
    """The still format for a file: ``format`` when given, else the name's suffix."""
    if format is None:
        suffix = Path(os.fspath(path)).suffix.lower().lstrip(".")
        if suffix not in _FORMAT_NAMES:
            raise ValueError(
                f"cannot tell the image format from {os.fspath(path)!r}; name a suffix of "
                f"{sorted(set(_FORMAT_NAMES))} or pass format="
            )
        return _FORMAT_NAMES[suffix]
    if isinstance(format, str):
        key = format.lower().lstrip(".").replace("_", "").replace("-", "")
        if key not in _FORMAT_NAMES:
            raise ValueError(f"unknown image format {format!r}; use one of {sorted(_FORMAT_NAMES)}")
        return _FORMAT_NAMES[key]
    return ImageFormat(format)


def finished_avi_frames(path: str) -> Optional[int]:
    """The frame count of a finished AVI file, None while it is being written."""
    try:
        with open(path, "rb") as file:
            header = file.read(72)
            size = os.fstat(file.fileno()).st_size
    except OSError:
        return None
    if len(header) < 72 or header[0:4] != b"RIFF" or header[8:12] != b"AVI ":
        return None
    riff_size = int.from_bytes(header[4:8], "little")
    frames = int.from_bytes(header[48:52], "little")
    return frames if riff_size + 8 == size and frames > 0 else None


class Recording:
    """An AVI recording; made by :meth:`Camera.record`.

    Starts when entered (``with``) and ends, the file finished, when the block
    is left, or by itself after ``seconds``. The SDK records 24-bit frames
    whatever the colour mode.
    """

    def __init__(
        self, camera: Camera, path: PathLike, seconds: Optional[float], show_window: bool
    ) -> None:
        if seconds is not None and not 0 < seconds * 1000 <= _LONGEST_RECORDING_MS:
            raise ValueError("seconds must be positive and below 49 days")
        self._camera = camera
        self._name = os.fsencode(path)
        self.path = Path(os.fsdecode(self._name))
        self.seconds = seconds
        self._show_window = show_window
        self._started: Optional[float] = None
        self.frames: Optional[int] = None

    def start(self) -> "Recording":
        camera = self._camera
        if camera._active_stream() is not None:
            raise TavrinError(ErrorCode.NOT_READY, "Tavrin_Record", "a stream is running")
        duration = (
            _LONGEST_RECORDING_MS if self.seconds is None else max(1, round(self.seconds * 1000))
        )
        name, show = self._name, 1 if self._show_window else 0

        def record() -> int:
            return int(camera._lib.Tavrin_Record(camera._handle, name, duration, show))

        try:
            camera._on_receiver("Tavrin_Record", record)
        except TavrinError as error:
            if error.code == 0:
                raise TavrinError(0, "Tavrin_Record", "the camera is already streaming") from None
            raise
        self._started = time.monotonic()
        return self

    def wait(self) -> bool:
        """Waits until a timed recording has finished its file; False if it did not."""
        if self._started is None or self.seconds is None:
            raise RuntimeError("only a started recording of a given length can be waited for")
        deadline = self._started + self.seconds + _RECORDING_MARGIN_S
        path = os.fsdecode(self._name)
        while time.monotonic() < deadline:
            if time.monotonic() >= self._started + self.seconds:
                frames = finished_avi_frames(path)
                if frames is not None:
                    self.frames = frames
                    return True
            time.sleep(_FILE_CHECK_INTERVAL_S)
        return False

    def stop(self) -> None:
        """Ends the recording and the stream under it; the file is then finished."""
        if self._started is None:
            return
        self._started = None
        camera = self._camera
        if not camera.closed:
            camera._receiver.call(lambda: camera._lib.Tavrin_Close(camera._handle))
        self.frames = finished_avi_frames(os.fsdecode(self._name))
        if self.frames is None:
            raise TavrinError(
                ErrorCode.SETTINGS, "Tavrin_Record", f"{self.path} holds no finished recording"
            )

    def __enter__(self) -> "Recording":
        return self.start()

    def __exit__(self, *exc_info: Any) -> None:
        self.stop()
