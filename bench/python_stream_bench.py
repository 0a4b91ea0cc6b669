#!/usr/bin/env python3
"""Streams the simulated camera through the Python package's cam.stream().

The simulated camera runs at the sensor's pace (a frame every 6.825 ms, 146.5
frames per second) with the device's transfer timing; the program takes
every frame from `for frame in cam.stream()` as a numpy array and keeps
nothing. Each repetition streams for --seconds with a settings file of its
own and reports:

  received_of_produced  frames received / frames the camera completed from the
                        first frame received to the last (the sensor's pace
                        gives the count; at 8 bits with the moving scene the
                        sequence numbers stamped into the frames give it too)
  received_of_announced frames received / frames the SDK announced over the
                        same span: the share the package passed on
  fps                   frames received per second
  package_us            processor time per frame of the package's threads:
                        the receiver (which also runs the one copy into the
                        array, inside Tavrin_GetImage) and the program's loop
  sdk_us                processor time per frame of everything else in the
                        process: the SDK's capture and reading threads and
                        the simulated camera's rendering inside the reads
  copy_us               a numpy copy of one frame, for scale

Run from the repository after building the library:
  python3 bench/python_stream_bench.py [--bits 24] [--seconds 10] [--repeat 3]
"""

from __future__ import annotations

import argparse
import os
import statistics
import sys
import tempfile
import time
from pathlib import Path
from typing import Dict, List

ROOT = Path(__file__).resolve().parent.parent
BUILT_LIBRARY = ROOT / "build" / "release" / "libTavrinSdk_USB3_730QV.so.1"
FRAME_PERIOD_S = 525 * 13e-6
TARGET = 0.95


def prepare_environment(scene: str) -> None:
    """The simulated camera, no host disks, settings of the benchmark's own."""
    if "TAVRIN_LIBRARY" not in os.environ and BUILT_LIBRARY.exists():
        os.environ["TAVRIN_LIBRARY"] = str(BUILT_LIBRARY)
    os.environ["TAVRIN_SIM_CAMERAS"] = "2"
    os.environ["TAVRIN_DRIVES"] = ""
    os.environ["TAVRIN_SIM_SCENE"] = scene
    settings = tempfile.mkdtemp(prefix="tavrin-python-bench-")
    os.environ["TAVRIN_REGISTRY"] = os.path.join(settings, "user.reg")
    try:
        import tavrin  # noqa: F401
    except ImportError:
        sys.path.insert(0, str(ROOT / "python"))


def sequence_number(image) -> int:
    """The frame number the moving scene stamps into the mosaic's last row."""
    stamp = image[-1, :4].astype("uint32")
    return int(stamp[0] | stamp[1] << 8 | stamp[2] << 16 | stamp[3] << 24)


def stream_once(camera, seconds: float, queue_size: int, stamped: bool) -> Dict[str, float]:
    receiver_clock = time.pthread_getcpuclockid(camera._receiver.thread.ident)
    received = 0
    first = last = None
    stamps: List[int] = []
    process_before = time.process_time()
    receiver_before = time.clock_gettime(receiver_clock)
    loop_before = time.thread_time()
    with camera.stream(queue_size=queue_size, wait_time=0) as frames:
        end = time.monotonic() + seconds
        for frame in frames:
            received += 1
            first = first or frame
            last = frame
            if stamped:
                stamps.append(sequence_number(frame.image))
            if frame.time >= end:
                break
        stats = frames.stats
    loop_cpu = time.thread_time() - loop_before
    receiver_cpu = time.clock_gettime(receiver_clock) - receiver_before
    process_cpu = time.process_time() - process_before
    if first is None or last is None or received < 2:
        raise RuntimeError("fewer than two frames arrived")

    produced = round((last.time - first.time) / FRAME_PERIOD_S) + 1
    result = {
        "received_of_produced": received / produced,
        "received_of_announced": received / (last.index - first.index + 1),
        "fps": (received - 1) / (last.time - first.time),
        "package_us": (receiver_cpu + loop_cpu) * 1e6 / received,
        "sdk_us": (process_cpu - receiver_cpu - loop_cpu) * 1e6 / received,
        "received": received,
        "dropped": stats.dropped,
        "missed": stats.missed,
    }
    if stamped:
        result["received_of_stamped"] = received / (stamps[-1] - stamps[0] + 1)
    return result


def copy_microseconds(camera) -> float:
    import numpy as np

    stride = (camera.width * camera.color_mode // 8 + 3) // 4 * 4
    frame = np.zeros(camera.height * stride, np.uint8)
    target = np.empty_like(frame)
    rounds = 200
    started = time.perf_counter()
    for _ in range(rounds):
        np.copyto(target, frame)
    return (time.perf_counter() - started) * 1e6 / rounds


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--bits", type=int, default=24, choices=(8, 16, 24, 32, 48, 64))
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--queue-size", type=int, default=8)
    parser.add_argument("--scene", default="moving", choices=("moving", "still"))
    parser.add_argument(
        "--check", action="store_true", help="exit 1 when the median share is below 95 %%"
    )
    options = parser.parse_args()
    prepare_environment(options.scene)
    import tavrin

    stamped = options.bits == 8 and options.scene == "moving"
    runs = []
    with tavrin.Camera(simulated=True) as camera:
        camera.color_mode = options.bits
        copy_us = copy_microseconds(camera)
        print(
            f"{options.bits} bits, {camera.width} x {camera.height}, {options.scene} scene, "
            f"{options.seconds:g} s a stream, queue of {options.queue_size}"
        )
        columns = ["received_of_produced", "received_of_announced"]
        columns += ["received_of_stamped"] if stamped else []
        columns += ["fps", "package_us", "sdk_us", "received", "dropped", "missed"]
        print("  ".join(f"{name:>21}" for name in columns))
        for _ in range(options.repeat):
            run = stream_once(camera, options.seconds, options.queue_size, stamped)
            runs.append(run)
            print("  ".join(f"{run[name]:>21.3f}" for name in columns))
        errors = [event.code for event in camera.errors]
    median = {name: statistics.median(run[name] for run in runs) for name in runs[0]}
    print("median " + "  ".join(f"{name} {median[name]:.3f}" for name in columns))
    print(f"copy of one frame with numpy: {copy_us:.1f} us")
    share = median["received_of_produced"]
    print(
        f"target: at least {TARGET:.0%} of the frames produced reach Python: "
        f"{share:.1%} {'met' if share >= TARGET else 'NOT met'}"
    )
    if errors:
        print(f"errors the SDK posted: {errors}")
    return 1 if options.check and share < TARGET else 0


if __name__ == "__main__":
    sys.exit(main())
