"""The SDK's error codes and the exception that carries them."""

from __future__ import annotations

import enum
import time
from dataclasses import dataclass, field
from typing import Tuple


class ErrorCode(enum.IntEnum):
    """Codes of the SDK's error queue and of its error notifications."""

    OK = 0
    NOT_READY = 1
    SELECT_CAMERA = 2
    THREAD = 3
    WINDOW = 4
    MEMORY = 5
    DEVICE_COMMAND = 6
    GEOMETRY = 7
    ACQUISITION = 8
    INVALID_ARGUMENT = 9
    NOT_SUPPORTED = 11
    SETTINGS = 12


MEANINGS = {
    0: "no error",
    1: "the camera is not ready for the operation",
    2: "camera selection failed",
    3: "a session thread could not be created",
    4: "the preview window could not be created",
    5: "memory or buffer problem",
    6: "a device command failed",
    7: "frame geometry out of range",
    8: "frame acquisition failed",
    9: "invalid argument",
    11: "operation not supported by this camera",
    12: "settings or file could not be read or created",
}


def meaning(code: int) -> str:
    """The README's meaning of an error code."""
    return MEANINGS.get(code, f"unknown error code {code}")


class TavrinError(Exception):
    """A failed SDK call.

    ``code`` is the SDK's error code (:class:`ErrorCode`), 0 when the call
    failed without queueing one; ``function`` names the export that failed;
    ``queued`` holds the other codes the camera had queued at that moment,
    newest first.
    """

    def __init__(
        self,
        code: int,
        function: str = "",
        detail: str = "",
        queued: Tuple[int, ...] = (),
    ) -> None:
        self.code = int(code)
        self.function = function
        self.detail = detail
        self.queued = tuple(queued)
        self.meaning = meaning(self.code) if self.code else "failed without an error code"
        text = f"{function} failed: " if function else ""
        text += f"{self.meaning} (code {self.code})" if self.code else self.meaning
        if detail:
            text += f": {detail}"
        super().__init__(text)


class StreamTimeout(TavrinError, TimeoutError):
    """No frame arrived within the stream's time limit."""

    def __init__(self, seconds: float) -> None:
        super().__init__(ErrorCode.ACQUISITION, detail=f"no frame arrived within {seconds:g} s")


@dataclass(frozen=True)
class ErrorEvent:
    """An error the SDK posted to the camera's notification window.

    ``frame`` is true for a failed frame notification (a frame that could not
    be delivered) rather than an error notification. ``time`` is
    ``time.monotonic()`` when the package read it.
    """

    code: int
    frame: bool = False
    time: float = field(default_factory=time.monotonic)

    @property
    def meaning(self) -> str:
        return meaning(self.code)

