"""Camera settings: the information record, the SDK's ranges and the setting descriptors."""

from __future__ import annotations

import enum
import operator
from dataclasses import dataclass
from typing import TYPE_CHECKING, Any, Callable, Optional, Tuple, Union

if TYPE_CHECKING:
    from .camera import Camera


@dataclass(frozen=True)
class CameraInfo:
    """The camera information record (``Tavrin_GetCameraInfo``)."""

    width: int
    height: int
    global_gain_min: int
    global_gain_max: int
    color_gain_min: int
    color_gain_max: int
    exposure_min: int
    exposure_max: int


class AutoIris(enum.IntEnum):
    """What the automatic iris drives."""

    OFF = 0
    EXPOSURE = 1
    GAIN = 2


Range = Tuple[int, int]


def checked_int(name: str, value: Any, low: int, high: int) -> int:
    try:
        number = operator.index(value)
    except TypeError:
        raise TypeError(f"{name} takes a whole number, not {type(value).__name__}") from None
    if not low <= number <= high:
        raise ValueError(f"{name} must be within {low}..{high}, not {number}")
    return number


class FilterValue:
    """A setting with an export pair of its own, ``Tavrin_SetX``/``Tavrin_GetX``.

    ``limits`` is the accepted range, or a function of the camera's
    information record that gives it.
    """

    def __init__(
        self,
        export: str,
        limits: Union[Range, Callable[[CameraInfo], Range]],
        doc: str,
        as_bool: bool = False,
    ) -> None:
        self.export = export
        self.limits = limits
        self.as_bool = as_bool
        self.__doc__ = doc
        self.name = export

    def __set_name__(self, owner: type, name: str) -> None:
        self.name = name

    def range_for(self, camera: "Camera") -> Range:
        return self.limits(camera.info) if callable(self.limits) else self.limits

    def __get__(self, camera: Optional["Camera"], owner: type) -> Any:
        if camera is None:
            return self
        value = camera._get("Tavrin_Get" + self.export)
        return bool(value) if self.as_bool else value

    def __set__(self, camera: "Camera", value: Any) -> None:
        if self.as_bool:
            number = 1 if value else 0
        else:
            number = checked_int(self.name, value, *self.range_for(camera))
        camera._call("Tavrin_Set" + self.export, number)


def global_gain_range(info: CameraInfo) -> Range:
    return (info.global_gain_min, info.global_gain_max)


def color_gain_range(info: CameraInfo) -> Range:
    return (info.color_gain_min, info.color_gain_max)


def exposure_range(info: CameraInfo) -> Range:
    return (info.exposure_min, info.exposure_max)
