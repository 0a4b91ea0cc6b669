"""Streams: frames as they come, a bounded queue, and a clean stop on every way out."""

from __future__ import annotations

import threading
import time

import numpy as np
import pytest

import tavrin
from tavrin import lib


def assert_stopped(camera):
    # The SDK refuses a single frame while it streams.
    assert camera.snap().shape == (494, 656, 3)


def test_stream_delivers_frames_and_stops_when_the_loop_breaks(camera):
    camera.wait_time = 7
    frames = []
    for frame in camera.stream():
        frames.append(frame)
        if len(frames) == 5:
            break
    assert_stopped(camera)

    indices = [frame.index for frame in frames]
    assert indices == sorted(set(indices))
    assert all(frame.image.shape == (494, 656, 3) for frame in frames)
    assert all(b.time >= a.time for a, b in zip(frames, frames[1:]))
    # Each frame has an array of its own.
    assert len({frame.image.ctypes.data for frame in frames}) == 5
    np.testing.assert_array_equal(frames[-1].image, camera.snap())  # the still scene
    assert camera.stats.delivered == 5
    assert camera.wait_time == 7  # the stream's wait time of 0 was for the stream only


def test_stream_stops_when_an_exception_leaves_the_loop(camera):
    with pytest.raises(ZeroDivisionError):
        for frame in camera.stream():
            frame.index / 0
    assert_stopped(camera)


def test_stream_ends_when_the_camera_is_closed_from_another_thread(camera):
    closer = threading.Timer(0.5, camera.close)
    started = time.monotonic()
    closer.start()
    received = sum(1 for _ in camera.stream(timeout=10))
    closer.join()
    assert received > 0
    assert time.monotonic() - started < 5
    assert camera.closed
    with pytest.raises(tavrin.TavrinError):
        camera.snap()


def test_slow_program_loses_the_oldest_frames_and_never_holds_up_the_sdk(camera):
    with camera.stream(queue_size=2) as frames:
        first = next(frames)
        before = frames.stats
        time.sleep(0.5)  # about 73 frame periods; half of them is plenty on a busy machine
        during = frames.stats
        following = [next(frames) for _ in range(3)]
    # The SDK went on announcing frames and the package went on taking them.
    assert during.announced - before.announced > 36
    assert during.dropped - before.dropped > 30
    # What waited were the newest frames; the next ones follow them.
    assert following[0].index - first.index > 36
    assert following[2].index > following[1].index > following[0].index
    stats = camera.stats
    assert stats.announced == stats.taken + stats.missed


def test_errors_posted_during_a_stream_reach_the_program(tmp_path):
    arrived = threading.Event()
    seen = []

    def on_error(event):
        seen.append(event.code)
        if event.code == tavrin.ErrorCode.INVALID_ARGUMENT:
            arrived.set()

    with tavrin.Camera(simulated=True, on_error=on_error) as camera:
        with camera.stream() as frames:
            next(frames)
            # A refused parameter id, straight to the SDK: code 9.
            assert lib.Tavrin_SetFilterValue(camera.handle, 99, 0) == 0
            assert arrived.wait(5)
            next(frames)
        codes = [event.code for event in camera.errors]
    assert tavrin.ErrorCode.INVALID_ARGUMENT in codes
    # Every streamed frame posts code 0; those are not errors.
    assert 0 not in codes and 0 not in seen


def test_a_second_stream_on_one_camera_is_refused(camera):
    with camera.stream() as frames:
        next(frames)
        with pytest.raises(tavrin.TavrinError) as error:
            camera.stream()
        assert error.value.code == tavrin.ErrorCode.NOT_READY
        next(frames)  # the first stream goes on
