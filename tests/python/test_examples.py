"""The README's Python example and the example programs work as written."""

from __future__ import annotations

import os
import re
import subprocess
import sys
import zlib

import numpy as np

from conftest import ROOT


def run(arguments, cwd, tmp_path):
    environment = dict(
        os.environ,
        TAVRIN_REGISTRY=str(tmp_path / "user.reg"),
        PYTHONPATH=os.pathsep.join([str(ROOT / "python"), os.environ.get("PYTHONPATH", "")]),
    )
    return subprocess.run(
        [sys.executable, *arguments],
        cwd=cwd,
        env=environment,
        capture_output=True,
        text=True,
        timeout=120,
    )


def read_png_rgb(path) -> np.ndarray:
    """An 8-bit RGB PNG whose rows use no filter, as the example writes it."""
    data = path.read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    position, chunks = 8, {}
    while position < len(data):
        length = int.from_bytes(data[position : position + 4], "big")
        kind = data[position + 4 : position + 8]
        chunks[kind] = chunks.get(kind, b"") + data[position + 8 : position + 8 + length]
        position += 12 + length
    width, height = (int.from_bytes(chunks[b"IHDR"][i : i + 4], "big") for i in (0, 4))
    rows = np.frombuffer(zlib.decompress(chunks[b"IDAT"]), np.uint8).reshape(height, -1)
    assert not rows[:, 0].any()
    return rows[:, 1:].reshape(height, width, 3)


def test_readme_example(tmp_path):
    readme = (ROOT / "README.md").read_text()
    section = readme.split("## Using the SDK from Python", 1)[1]
    example = re.search(r"```python\n(.*?)```", section, re.S).group(1)
    assert len(example.strip().splitlines()) <= 6

    result = run(["-c", example], tmp_path, tmp_path)
    assert result.returncode == 0, result.stderr
    assert result.stdout.startswith("(494, 656, 3) uint8 ")
    assert (tmp_path / "frame.png").read_bytes()[:4] == b"\x89PNG"


def test_snapshot_example_writes_the_frame(camera, tmp_path):
    script = ROOT / "examples" / "python" / "snapshot_png.py"
    result = run([str(script), "snap.png", "--sim"], tmp_path, tmp_path)
    assert result.returncode == 0, result.stderr
    np.testing.assert_array_equal(read_png_rgb(tmp_path / "snap.png"), camera.snap(rgb=True))


def test_auto_exposure_example_reaches_its_target(tmp_path):
    script = ROOT / "examples" / "python" / "auto_exposure.py"
    result = run([str(script), "40", "--sim"], tmp_path, tmp_path)
    assert result.returncode == 0, result.stdout + result.stderr
    assert "reached 40" in result.stdout
