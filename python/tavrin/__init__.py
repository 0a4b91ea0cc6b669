"""Python access to the Tavrin 730QV camera SDK, with frames as numpy arrays.

::

    import tavrin

    with tavrin.Camera(simulated=True) as cam:
        image = cam.snap()              # (494, 656, 3) uint8, B, G, R
        for frame in cam.stream():      # frames as they arrive
            print(frame.index, frame.image.mean())
            break

The SDK's C interface itself is :mod:`tavrin.lib`.
"""

from .camera import Camera, display_present, list_cameras
from .errors import ErrorCode, ErrorEvent, StreamTimeout, TavrinError
from .files import ImageFormat, Recording
from .frames import COLOR_MODES, Frame, FrameLayout
from .settings import AutoIris, CameraInfo
from .stream import Stream, StreamStats

__version__ = "1.0.0"


def sdk_version() -> int:
    """The SDK library's version number (``Tavrin_GetDllVersion``)."""
    from . import lib

    return int(lib.Tavrin_GetDllVersion())


__all__ = [
    "AutoIris",
    "COLOR_MODES",
    "Camera",
    "CameraInfo",
    "ErrorCode",
    "ErrorEvent",
    "Frame",
    "FrameLayout",
    "ImageFormat",
    "Recording",
    "Stream",
    "StreamStats",
    "StreamTimeout",
    "TavrinError",
    "display_present",
    "list_cameras",
    "sdk_version",
]
