"""Settings: the SDK's ranges, checked before anything reaches it."""

from __future__ import annotations

import pytest

import tavrin
from tavrin import lib

# property: (lowest, highest) value the SDK accepts
RANGES = {
    "brightness": (-255, 255),
    "contrast": (-127, 127),
    "hue": (-360, 360),
    "saturation": (-255, 255),
    "sharpness": (0, 30),
    "gamma": (0, 200),
    "bayer_mode": (0, 3),
    "bayer_gain_red": (0, 800),
    "bayer_gain_green": (0, 800),
    "bayer_gain_blue": (0, 800),
    "global_gain": (0, 1023),
    "exposure": (2, 524),
    "gray_mode": (0, 2),
    "gray_gain_r": (0, 255),
    "gray_gain_g1": (0, 255),
    "gray_gain_g2": (0, 255),
    "gray_gain_b": (0, 255),
    "gray_offset_r": (-255, 255),
    "gray_offset_g1": (-255, 255),
    "gray_offset_g2": (-255, 255),
    "gray_offset_b": (-255, 255),
    "auto_iris": (0, 2),
    "wait_time": (0, 2**31 - 1),
}


@pytest.mark.parametrize("name", sorted(RANGES))
def test_setting_takes_its_whole_range_and_refuses_beyond_it_before_the_sdk(camera, name):
    low, high = RANGES[name]
    original = getattr(camera, name)
    for value in (low, high):
        setattr(camera, name, value)
        assert getattr(camera, name) == value
    for value in (low - 1, high + 1):
        with pytest.raises(ValueError, match=name):
            setattr(camera, name, value)
    # A value the SDK refuses would have queued code 9.
    assert lib.Tavrin_GetLastError(camera.handle) == 0
    assert getattr(camera, name) == high
    setattr(camera, name, original)


def test_refused_values_of_other_kinds(camera):
    cases = [
        ("color_mode", 12, ValueError),
        ("brightness", 1.5, TypeError),
        ("exposure_us", 12, ValueError),
        ("exposure_us", 6800, ValueError),
        ("bayer_gain_rgb", (256, 0, 0), ValueError),
        ("color_gain_red", 1, ValueError),  # the camera's range is 0..0
    ]
    for name, value, error in cases:
        with pytest.raises(error):
            setattr(camera, name, value)
    assert lib.Tavrin_GetLastError(camera.handle) == 0


def test_exposure_in_microseconds_is_whole_sensor_lines(camera):
    camera.exposure_us = 5525  # 13 us x (525 - 100)
    assert camera.exposure == 100
    camera.exposure_us = 5530  # the nearest line
    assert camera.exposure == 100
    camera.exposure = 524
    assert camera.exposure_us == 13


def test_packed_white_balance_gains_are_red_green_blue(camera):
    camera.bayer_gain_rgb = (50, 100, 200)
    gains = (camera.bayer_gain_red, camera.bayer_gain_green, camera.bayer_gain_blue)
    assert gains == (50, 100, 200)
    assert camera.bayer_gain_rgb == (50, 100, 200)


def test_repeating_a_mirror_setting_keeps_the_bayer_phase(camera):
    for mirror in ("mirror_v", "mirror_h"):
        phase = camera.bayer_mode
        setattr(camera, mirror, True)
        flipped = camera.bayer_mode
        assert flipped != phase
        setattr(camera, mirror, True)
        assert getattr(camera, mirror) and camera.bayer_mode == flipped
        setattr(camera, mirror, False)
        assert camera.bayer_mode == phase


def test_information_record(camera):
    assert camera.info == tavrin.CameraInfo(
        width=656,
        height=494,
        global_gain_min=0,
        global_gain_max=1023,
        color_gain_min=0,
        color_gain_max=0,
        exposure_min=2,
        exposure_max=524,
    )
