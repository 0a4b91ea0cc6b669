"""The thread that receives a camera's notifications.

The SDK reports through window messages posted to a window, and a window
belongs to the thread that created it: only that thread can read them. Each
camera therefore has a thread of its own that creates a hidden window, hands
it to the SDK as the notification and frame window, and reads the thread's
queue with ``GetMessageA``, which waits inside the library without holding
the interpreter's lock.

Messages are taken from the queue and acted on here, not dispatched to a
window procedure: the receiver's class uses the platform's own default
procedure, so the library never calls back into Python from one of its
threads. Other windows this thread comes to own (the zero-size preview child
that a callback stream needs) get their messages dispatched as usual.

Calls that create or destroy the SDK's windows run on this thread too
(:meth:`Receiver.call`), because a window can only be destroyed, and its
messages only read, by its owner.
"""

from __future__ import annotations

import ctypes
import sys
import threading
from collections import deque
from typing import Any, Callable, Deque, Optional, Tuple

from . import lib as _lib_module
from .errors import ErrorEvent
from .lib import MSG, PM_REMOVE, TAVRIN_MSG_ERROR, TAVRIN_MSG_FRAME, WM_APP, WNDCLASSEXA, WNDPROC

# Asks the receiver to run the calls queued for it.
_RUN_CALLS = WM_APP + 64
_CLASS_NAME = b"TavrinPythonReceiver"

_class_lock = threading.Lock()
_class_record: Optional[WNDCLASSEXA] = None


def _register_class(dll: ctypes.CDLL) -> None:
    """Registers the receiver's window class once per process."""
    global _class_record
    with _class_lock:
        if _class_record is not None:
            return
        record = WNDCLASSEXA()
        record.cbSize = ctypes.sizeof(WNDCLASSEXA)
        default_procedure = ctypes.cast(dll.DefWindowProcA, ctypes.c_void_p).value
        record.lpfnWndProc = WNDPROC(default_procedure)
        record.lpszClassName = _CLASS_NAME
        dll.RegisterClassExA(ctypes.byref(record))  # 0 when already registered: fine
        _class_record = record


FrameHandler = Callable[[int, int], None]
ErrorHandler = Callable[[ErrorEvent], None]


class _PendingCall:
    def __init__(self, function: Callable[[], Any]) -> None:
        self.function = function
        self.done = threading.Event()
        self.result: Any = None
        self.error: Optional[BaseException] = None

    def run(self) -> None:
        try:
            self.result = self.function()
        except BaseException as error:  # handed to the caller's thread
            self.error = error
        finally:
            self.done.set()


class Receiver:
    """A thread with a hidden window that takes the SDK's messages.

    ``on_error`` is called (on this thread) with every non-zero error code
    posted to the window; ``on_frame`` with the address of the SDK's frame
    record and the number of frame notifications it stands for (more than 1
    when the thread fell behind and older ones were passed over).
    """

    def __init__(self, on_error: ErrorHandler, name: str = "tavrin-receiver") -> None:
        self._lib = _lib_module.load()
        self._on_error = on_error
        self._on_frame: Optional[FrameHandler] = None
        self._calls: Deque[_PendingCall] = deque()
        self._calls_lock = threading.Lock()
        self._ready = threading.Event()
        self._running = True
        self._window: Optional[int] = None
        self._thread = threading.Thread(target=self._run, name=name, daemon=True)
        self._thread.start()
        self._ready.wait()
        if not self._window:
            self._thread.join()
            raise OSError("the receiver window for the camera's notifications could not be made")

    @property
    def window(self) -> int:
        assert self._window is not None
        return self._window

    @property
    def thread(self) -> threading.Thread:
        return self._thread

    def set_frame_handler(self, handler: Optional[FrameHandler]) -> None:
        self._on_frame = handler

    def call(self, function: Callable[[], Any]) -> Any:
        """Runs function on the receiver thread and returns its result."""
        if threading.current_thread() is self._thread:
            return function()
        pending = _PendingCall(function)
        with self._calls_lock:
            if not self._running:
                raise RuntimeError("the camera is closed")
            self._calls.append(pending)
        while not self._lib.PostMessageA(self.window, _RUN_CALLS, 0, 0):
            # The queue is full; the thread is draining it.
            if pending.done.wait(0.001) or not self._thread.is_alive():
                break
        pending.done.wait()
        if pending.error is not None:
            raise pending.error
        return pending.result

    def stop(self) -> None:
        """Ends the thread after the calls already queued; destroys its window."""
        if threading.current_thread() is self._thread:
            self._running = False
            return
        if self._thread.is_alive():
            try:
                self.call(self._end)
            except RuntimeError:
                pass
        self._thread.join()

    def _end(self) -> None:
        with self._calls_lock:
            self._running = False

    def _run(self) -> None:
        dll = self._lib
        _register_class(dll)
        self._window = dll.CreateWindowExA(
            0, _CLASS_NAME, b"", 0, 0, 0, 0, 0, None, None, None, None
        )
        self._ready.set()
        if not self._window:
            return
        message = MSG()
        pointer = ctypes.byref(message)
        try:
            while self._running:
                result = dll.GetMessageA(pointer, None, 0, 0)
                if result == 0 or result == -1:
                    break
                self._handle(message)
        finally:
            dll.DestroyWindow(self._window)
            self._fail_pending_calls()

    def _fail_pending_calls(self) -> None:
        with self._calls_lock:
            self._running = False
            pending = list(self._calls)
            self._calls.clear()
        for call in pending:
            call.error = RuntimeError("the camera is closed")
            call.done.set()

    def _handle(self, message: MSG) -> None:
        kind = message.message
        if message.hwnd == self._window:
            if kind == TAVRIN_MSG_ERROR:
                if message.lParam != 0:  # every streamed frame posts code 0
                    self._report(ErrorEvent(int(message.lParam)))
                return
            if kind == TAVRIN_MSG_FRAME:
                self._take_frames(message)
                return
            if kind == _RUN_CALLS:
                self._run_calls()
                return
        self._lib.DispatchMessageA(ctypes.byref(message))

    def _run_calls(self) -> None:
        while True:
            with self._calls_lock:
                if not self._calls:
                    return
                pending = self._calls.popleft()
            pending.run()

    def _take_frames(self, first: MSG) -> None:
        """Handles a frame notification and any others already waiting.

        The SDK keeps one converted frame, so of several waiting
        notifications only the newest can still be copied.
        """
        newest: Tuple[int, int] = (0, 0)  # (record address, notifications)
        message = first
        following = MSG()
        while True:
            if message.wParam != 0:
                newest = (int(message.wParam), newest[1] + 1)
            else:
                self._report(ErrorEvent(int(message.lParam), frame=True))
            if not self._lib.PeekMessageA(
                ctypes.byref(following), self._window, TAVRIN_MSG_FRAME, TAVRIN_MSG_FRAME, PM_REMOVE
            ):
                break
            message = following
        handler = self._on_frame
        if newest[1] and handler is not None:
            self._guarded(handler, *newest)

    def _report(self, event: ErrorEvent) -> None:
        self._guarded(self._on_error, event)

    @staticmethod
    def _guarded(function: Callable[..., None], *arguments: Any) -> None:
        # An exception from the program's handler must not end the thread
        # that serves the camera: report it as an uncaught one.
        try:
            function(*arguments)
        except Exception:
            sys.excepthook(*sys.exc_info())
