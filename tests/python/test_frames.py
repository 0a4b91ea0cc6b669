"""Single frames: shaped for every colour mode, and exactly the SDK's own bytes."""

from __future__ import annotations

import ctypes

import numpy as np
import pytest

from tavrin import lib

# bits per pixel: (shape after the rows and columns, sample type)
MODES = {
    8: ((), np.uint8),
    16: ((), np.uint16),
    24: ((3,), np.uint8),
    32: ((4,), np.uint8),
    48: ((3,), np.uint16),
    64: ((4,), np.uint16),
}


def sdk_snapshot(camera, size: int, top_row_first: int) -> bytes:
    buffer = (ctypes.c_uint8 * size)()
    assert lib.Tavrin_SnapShot(camera.handle, buffer, size, top_row_first) == 1
    return bytes(buffer)


@pytest.mark.parametrize("bits", sorted(MODES))
def test_snap_is_the_sdks_frame_shaped_for_its_colour_mode(camera, bits):
    camera.color_mode = bits
    image = camera.snap()

    channels, dtype = MODES[bits]
    assert image.shape == (494, 656) + channels
    assert image.dtype == dtype
    # The still scene gives identical frames: the array holds the SDK's own
    # copy, rows top first, and turned over it is the bottom-up copy.
    assert image.tobytes() == sdk_snapshot(camera, image.nbytes, 1)
    assert np.ascontiguousarray(image[::-1]).tobytes() == sdk_snapshot(camera, image.nbytes, 0)
    if dtype == np.uint16:
        assert 255 < image.max() <= 1023  # 10-bit values in whole 16-bit words


def test_deeper_modes_carry_the_same_picture(camera):
    """Each mode's samples in their place: the 10-bit values are the 8-bit
    ones times 4, and 32 and 64 bits hold 24 and 48 in their first three."""
    frames = {}
    for bits in MODES:
        camera.color_mode = bits
        frames[bits] = camera.snap().astype(np.int32)
    np.testing.assert_array_equal(frames[16] >> 2, frames[8])
    np.testing.assert_array_equal(frames[48] >> 2, frames[24])
    np.testing.assert_array_equal(frames[32][..., :3], frames[24])
    np.testing.assert_array_equal(frames[64][..., :3], frames[48])


@pytest.mark.parametrize("bits", [24, 32, 48, 64])
def test_rgb_order_swaps_red_and_blue(camera, bits):
    camera.color_mode = bits
    bgr = camera.snap()
    rgb = camera.snap(rgb=True)
    np.testing.assert_array_equal(rgb[..., :3], bgr[..., 2::-1])
    np.testing.assert_array_equal(rgb[..., 3:], bgr[..., 3:])
    assert not np.array_equal(rgb, bgr)
