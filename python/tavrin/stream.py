"""Streams of frames from a camera."""

from __future__ import annotations

import threading
import time
import weakref
from collections import deque
from dataclasses import dataclass
from typing import TYPE_CHECKING, Deque, Dict, Optional, Tuple

import numpy as np

from . import lib as _lib
from ._closing import ClosedOnExit
from .errors import ErrorCode, StreamTimeout, TavrinError
from .frames import Frame, FrameLayout
from .settings import checked_int

if TYPE_CHECKING:
    from .camera import Camera


@dataclass(frozen=True)
class StreamStats:
    """What became of the frames of a stream.

    ``announced``: frames the SDK announced; ``taken``: frames the package
    copied out of the SDK; ``missed``: announced frames the SDK had already
    replaced by a newer one when the package came to copy them; ``dropped``:
    frames taken but discarded, oldest first, because the program did not
    keep up and the queue was full; ``delivered``: frames the program
    received.
    """

    announced: int = 0
    taken: int = 0
    missed: int = 0
    dropped: int = 0
    delivered: int = 0


class Stream(ClosedOnExit):
    """A running stream of frames; made by :meth:`Camera.stream`.

    Frames are announced by the SDK's frame notifications to the camera's
    receiver thread, which copies each one with ``Tavrin_GetImage`` straight
    into a new array (the only copy) and puts it in a bounded queue. The
    SDK's threads only post; nothing they do waits for Python.
    """

    def __init__(
        self,
        camera: Camera,
        *,
        queue_size: int,
        rgb: bool,
        timeout: Optional[float],
        wait_time: Optional[int],
    ) -> None:
        queue_size = checked_int("queue_size", queue_size, 1, 2**31 - 1)
        if timeout is not None and timeout <= 0:
            raise ValueError("timeout must be positive or None")
        self._camera = camera
        self._rgb = rgb
        self._timeout = timeout
        self._frames: Deque[Frame] = deque()
        self._queue_size = queue_size
        self._ready = threading.Condition()
        # Open once the SDK has started the stream (see _start).
        self._closed = True
        self._counts = [0, 0, 0, 0, 0]  # announced, taken, missed, dropped, delivered
        self._layouts: Dict[Tuple[int, int, int], FrameLayout] = {}
        self._spare: Optional[np.ndarray] = None
        self._restore_wait: Optional[int] = None

        if camera._active_stream() is not None:
            raise TavrinError(ErrorCode.NOT_READY, "Tavrin_CallBackPreview", "a stream is running")
        if wait_time is not None:
            wait = checked_int("wait_time", wait_time, 0, 2**31 - 1)
            previous = camera.wait_time
            if previous != wait:
                camera.wait_time = wait
                self._restore_wait = previous
        receiver = camera._receiver
        handler = weakref.WeakMethod(self._take_frame)

        def on_frame(address: int, notifications: int) -> None:
            stream = handler()
            if stream is not None:
                stream(address, notifications)

        receiver.set_frame_handler(on_frame)
        camera._stream_ref = weakref.ref(self)
        try:
            camera._on_receiver("Tavrin_CallBackPreview", self._start)
        except TavrinError as error:
            self._finish()
            if error.code == 0:
                raise TavrinError(
                    ErrorCode.NOT_READY,
                    "Tavrin_CallBackPreview",
                    "the camera is already streaming or recording",
                ) from None
            raise

    def _start(self) -> int:
        """Starts the callback stream (on the receiver thread).

        The SDK's stream with frame notifications also makes a preview
        window; placed as a zero-size child of the hidden receiver window it
        is never shown and never drawn. The placement is then put back, so
        that later previews are top-level windows again.
        """
        dll = self._camera._lib
        handle = self._camera._handle
        window = self._camera._receiver.window
        dll.Tavrin_SetPreviewWindow(handle, window, 0, 0, 0, 0)
        try:
            started = int(dll.Tavrin_CallBackPreview(handle, window, None, 0, 1))
            # Set here, before this thread reads the stream's first notification.
            self._closed = started != 1
            return started
        finally:
            width, height = dll.Tavrin_Width(handle), dll.Tavrin_Height(handle)
            dll.Tavrin_SetPreviewWindow(handle, None, 0, 0, width, height)

    # ---- The receiver's side ------------------------------------------------

    def _layout(self, width: int, height: int, bits: int) -> FrameLayout:
        key = (width, height, bits)
        layout = self._layouts.get(key)
        if layout is None:
            layout = self._layouts[key] = FrameLayout(width, height, bits)
        return layout

    def _take_frame(self, address: int, notifications: int) -> None:
        """Copies the SDK's newest frame into a new array and queues it."""
        if self._closed:
            return
        record = _lib.TavrinFrameInfo.from_address(address)
        layout = self._layout(record.width, record.height, record.bitsPerPixel)
        frame_rate = record.frameRate / 10.0
        buffer = self._spare
        if buffer is None or buffer.size != layout.nbytes:
            buffer = layout.allocate()
        camera = self._camera
        copied = camera._lib.Tavrin_GetImage(camera._handle, buffer.ctypes.data, layout.nbytes, 1)
        counts = self._counts
        counts[0] += notifications
        if copied != 1:
            counts[2] += notifications
            self._spare = buffer
            return
        self._spare = None
        counts[1] += 1
        counts[2] += notifications - 1
        frame = Frame(layout.array(buffer, self._rgb), counts[0] - 1, time.monotonic(), frame_rate)
        with self._ready:
            if self._closed:
                return
            if len(self._frames) >= self._queue_size:
                self._frames.popleft()
                counts[3] += 1
            self._frames.append(frame)
            self._ready.notify()

    # ---- The program's side ------------------------------------------------------

    def __iter__(self) -> "Stream":
        return self

    def __next__(self) -> Frame:
        with self._ready:
            deadline = None if self._timeout is None else time.monotonic() + self._timeout
            while not self._frames and not self._closed:
                remaining = None if deadline is None else deadline - time.monotonic()
                if remaining is not None and remaining <= 0:
                    break
                self._ready.wait(remaining)
            if self._frames and not self._closed:
                self._counts[4] += 1
                return self._frames.popleft()
            closed = self._closed
        if closed:
            raise StopIteration
        self.close()
        raise StreamTimeout(self._timeout or 0.0)

    def read(self) -> Frame:
        """The next frame; :class:`StopIteration` once the stream has ended."""
        return next(self)

    @property
    def stats(self) -> StreamStats:
        return StreamStats(*self._counts)

    @property
    def closed(self) -> bool:
        return self._closed

    def close(self) -> None:
        """Stops the stream; frames still queued are discarded. Idempotent."""
        with self._ready:
            if self._closed:
                return
            self._closed = True
            self._frames.clear()
            self._ready.notify_all()
        camera = self._camera
        try:
            camera._receiver.call(lambda: camera._lib.Tavrin_Close(camera._handle))
        except RuntimeError:
            pass  # the camera was closed meanwhile, which stopped the stream
        self._finish()

    def _finish(self) -> None:
        camera = self._camera
        camera._receiver.set_frame_handler(None)
        camera._last_stats = self.stats
        if self._restore_wait is not None and not camera.closed:
            try:
                camera.wait_time = self._restore_wait
            except TavrinError:
                pass
            self._restore_wait = None
