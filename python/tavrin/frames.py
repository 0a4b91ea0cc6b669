"""Frames as numpy arrays, shaped by the colour mode."""

from __future__ import annotations

from dataclasses import dataclass
from typing import Any, Optional, Tuple

import numpy as np

COLOR_MODES: Tuple[int, ...] = (8, 16, 24, 32, 48, 64)

# bits per pixel: (samples per pixel, sample type). 16, 48 and 64 bits carry
# 10-bit values in little-endian 16-bit words; 24 to 64 bits are B, G, R
# (and an unused fourth sample).
_SAMPLES = {
    8: (1, np.dtype(np.uint8)),
    16: (1, np.dtype("<u2")),
    24: (3, np.dtype(np.uint8)),
    32: (4, np.dtype(np.uint8)),
    48: (3, np.dtype("<u2")),
    64: (4, np.dtype("<u2")),
}


@dataclass(frozen=True)
class FrameLayout:
    """How the SDK lays out a frame of one size and colour mode in memory.

    Rows are top first, each padded to a multiple of 4 bytes, exactly as the
    SDK copies them; :meth:`array` shows such a buffer as an image without
    copying it.
    """

    width: int
    height: int
    bits: int

    def __post_init__(self) -> None:
        if self.bits not in _SAMPLES:
            raise ValueError(f"colour mode must be one of {COLOR_MODES}, not {self.bits}")

    @property
    def channels(self) -> int:
        return _SAMPLES[self.bits][0]

    @property
    def dtype(self) -> np.dtype:
        return _SAMPLES[self.bits][1]

    @property
    def stride(self) -> int:
        return (self.width * self.bits // 8 + 3) // 4 * 4

    @property
    def nbytes(self) -> int:
        return self.stride * self.height

    @property
    def shape(self) -> Tuple[int, ...]:
        if self.channels == 1:
            return (self.height, self.width)
        return (self.height, self.width, self.channels)

    def allocate(self) -> np.ndarray:
        """A buffer the SDK can copy one frame into."""
        return np.empty(self.nbytes, dtype=np.uint8)

    def array(self, buffer: np.ndarray, rgb: bool = False) -> np.ndarray:
        """The image in buffer (from :meth:`allocate`), a view of it.

        With ``rgb`` the red and blue samples of each pixel change places in
        the buffer itself, one pass over the frame without a second array.
        """
        sample = self.dtype.itemsize
        strides: Tuple[int, ...] = (self.stride, self.channels * sample)
        if self.channels > 1:
            strides += (sample,)
        image = np.ndarray(self.shape, dtype=self.dtype, buffer=buffer, strides=strides)
        if rgb and self.channels >= 3:
            red = image[..., 2].copy()
            image[..., 2] = image[..., 0]
            image[..., 0] = red
        return image


@dataclass(frozen=True)
class Frame:
    """One streamed frame and what the SDK said about it.

    ``index`` counts the frames the SDK announced since the stream started,
    from 0, so a gap means frames that did not reach the program. ``time`` is
    ``time.monotonic()`` when the package took the frame. ``frame_rate`` is
    the SDK's own measurement in frames per second, 0 during the first
    second of a stream.
    """

    image: np.ndarray
    index: int
    time: float
    frame_rate: float

    def __array__(self, dtype: Optional[Any] = None) -> np.ndarray:
        return self.image if dtype is None else self.image.astype(dtype)
