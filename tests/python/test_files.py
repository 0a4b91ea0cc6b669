"""Stills by name or by format, recordings by length or by block."""

from __future__ import annotations

import os
import subprocess
import sys
import time

import pytest

from tavrin import ImageFormat


def file_kind(path) -> str:
    head = path.read_bytes()[:8]
    kinds = {b"BM": "bmp", b"\x89PNG": "png", b"\xff\xd8": "jpeg", b"II*\x00": "tiff"}
    return next((kind for magic, kind in kinds.items() if head.startswith(magic)), "other")


@pytest.mark.parametrize(
    "name, format, kind",
    [
        ("still.bmp", None, "bmp"),
        ("still.png", None, "png"),
        ("still.JPG", None, "jpeg"),
        ("still.jpeg", None, "jpeg"),
        ("still.tif", None, "tiff"),
        ("still.tiff", None, "tiff"),
        ("still.png", "jpeg70", "jpeg"),  # an explicit format wins over the suffix
        ("still.img", ImageFormat.BMP, "bmp"),
    ],
)
def test_save_takes_the_format_from_the_suffix_or_the_argument(
    camera, tmp_path, name, format, kind
):
    camera.snap()
    path = camera.save(tmp_path / name, format=format)
    assert path == tmp_path / name
    assert file_kind(path) == kind


def test_raw_still_is_the_frame_as_snapped(camera, tmp_path):
    image = camera.snap()
    camera.save(tmp_path / "still.raw")
    assert (tmp_path / "still.raw").read_bytes() == image.tobytes()


def test_save_without_a_known_format_raises_before_writing(camera, tmp_path):
    camera.snap()
    with pytest.raises(ValueError):
        camera.save(tmp_path / "still.img")
    assert not (tmp_path / "still.img").exists()


def test_timed_recording_returns_a_finished_file_and_a_stopped_camera(camera, tmp_path):
    started = time.monotonic()
    path = camera.record(tmp_path / "clip.avi", seconds=0.5)
    assert time.monotonic() - started >= 0.5
    data = path.read_bytes()
    assert data[:4] == b"RIFF" and int.from_bytes(data[4:8], "little") + 8 == len(data)
    assert int.from_bytes(data[48:52], "little") > 10  # frames
    camera.snap()  # refused if the camera were still streaming


def test_recording_in_a_block_ends_with_the_block(camera, tmp_path):
    with camera.record(tmp_path / "clip.avi") as recording:
        time.sleep(0.5)
    assert recording.frames > 10
    camera.snap()


def test_module_lists_cameras_and_their_settings(tmp_path):
    environment = dict(os.environ, TAVRIN_REGISTRY=str(tmp_path / "user.reg"))
    environment.pop("TAVRIN_SIM_CAMERAS")
    output = subprocess.run(
        [sys.executable, "-m", "tavrin", "--sim"],
        env=environment,
        capture_output=True,
        text=True,
        check=True,
        timeout=60,
        cwd=os.path.dirname(sys.modules["tavrin"].__path__[0]),
    ).stdout
    assert "[0] Tavrin730QV_01" in output
    assert "656 x 494" in output
    assert "global_gain" in output and "exposure_us" in output
