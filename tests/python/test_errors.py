"""Real failures raise TavrinError with the SDK's code and the export that failed."""

from __future__ import annotations

import pytest

import tavrin
from tavrin import ErrorCode


def snap_while_streaming(camera, tmp_path):
    with camera.stream() as frames:
        next(frames)
        camera.snap()


def save_before_any_frame(camera, tmp_path):
    camera.save(tmp_path / "nothing.png")


def colour_gain_this_camera_lacks(camera, tmp_path):
    camera.color_gain_red = 0


def record_into_a_missing_folder(camera, tmp_path):
    camera.record(tmp_path / "missing" / "clip.avi", seconds=1)


def open_a_camera_that_is_not_there(camera, tmp_path):
    tavrin.Camera(index=3)


FAILURES = [
    (snap_while_streaming, ErrorCode.NOT_READY, "Tavrin_SnapShot"),
    (save_before_any_frame, ErrorCode.NOT_READY, "Tavrin_SaveImage"),
    (colour_gain_this_camera_lacks, ErrorCode.INVALID_ARGUMENT, "Tavrin_SetColorGainRed"),
    (record_into_a_missing_folder, ErrorCode.SETTINGS, "Tavrin_Record"),
    (open_a_camera_that_is_not_there, ErrorCode.SELECT_CAMERA, "Tavrin_SetDeviceNumber"),
]


@pytest.mark.parametrize("failure, code, function", FAILURES, ids=[f[0].__name__ for f in FAILURES])
def test_failure_carries_the_sdks_code(camera, tmp_path, failure, code, function):
    with pytest.raises(tavrin.TavrinError) as raised:
        failure(camera, tmp_path)
    error = raised.value
    assert (error.code, error.function) == (code, function)
    assert tavrin.errors.MEANINGS[code] in str(error)


def test_closed_camera_refuses_calls(camera):
    camera.close()
    with pytest.raises(tavrin.TavrinError) as raised:
        camera.brightness = 1
    assert raised.value.code == ErrorCode.NOT_READY
