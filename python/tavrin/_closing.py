"""Objects that hold something of the SDK until closed."""

from __future__ import annotations

from typing import Any, TypeVar

_Closing = TypeVar("_Closing", bound="ClosedOnExit")


class ClosedOnExit:
    """Closes on leaving a ``with`` block, and when collected while still
    open. Subclasses set ``_closed`` in ``__init__`` and make :meth:`close`
    idempotent; an object whose ``__init__`` failed early has no ``_closed``
    and is left alone."""

    _closed: bool

    def close(self) -> None:
        raise NotImplementedError

    def __enter__(self: _Closing) -> _Closing:
        return self

    def __exit__(self, *exc_info: Any) -> None:
        self.close()

    def __del__(self) -> None:
        if not getattr(self, "_closed", True):
            self.close()
