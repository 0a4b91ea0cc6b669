"""Runs the tavrin package of this tree against the built SDK's simulated camera.

The library is the one TAVRIN_LIBRARY names (the CTest entry passes the
build's), else the optimised build of this tree. The tests never use the
user's settings or the machine's disks: settings go to TAVRIN_REGISTRY (a
temporary file unless set) and the only camera is the simulated one, showing
the still scene so that consecutive frames are identical.
"""

from __future__ import annotations

import os
import sys
import tempfile
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]
BUILT_LIBRARY = ROOT / "build" / "release" / "libTavrinSdk_USB3_730QV.so.1"

if not os.environ.get("TAVRIN_LIBRARY") and BUILT_LIBRARY.exists():
    os.environ["TAVRIN_LIBRARY"] = str(BUILT_LIBRARY)
if not os.environ.get("TAVRIN_REGISTRY"):
    os.environ["TAVRIN_REGISTRY"] = os.path.join(
        tempfile.mkdtemp(prefix="tavrin-pytest-"), "user.reg"
    )
os.environ["TAVRIN_DRIVES"] = ""
os.environ["TAVRIN_SIM_CAMERAS"] = "2"
os.environ["TAVRIN_SIM_SCENE"] = "still"
os.environ.pop("TAVRIN_DISPLAY", None)
sys.path.insert(0, str(ROOT / "python"))

import tavrin  # noqa: E402

if not os.environ.get("TAVRIN_LIBRARY"):
    pytest.skip(
        "no SDK library: build it (build/release) or set TAVRIN_LIBRARY",
        allow_module_level=True,
    )


@pytest.fixture
def camera():
    """The simulated camera with the default settings at 24 bits per pixel.

    The settings a test changes are saved when its camera is released; each
    test starts from a settings file that is not there, as on a first run.
    """
    registry = os.environ["TAVRIN_REGISTRY"]
    if os.path.exists(registry):
        os.remove(registry)
    cam = tavrin.Camera(simulated=True)
    cam.color_mode = 24
    yield cam
    cam.close()


@pytest.fixture
def header_dir() -> Path:
    return ROOT / "include" / "tavrin"
