"""Opening cameras in a process, and the SDK's dialogs."""

from __future__ import annotations

import os
import subprocess
import sys
import textwrap

import pytest

import tavrin
from tavrin import lib


def run_fresh_process(script: str, tmp_path) -> str:
    environment = dict(os.environ, TAVRIN_REGISTRY=str(tmp_path / "user.reg"))
    environment.pop("TAVRIN_SIM_CAMERAS")
    return subprocess.run(
        [sys.executable, "-c", textwrap.dedent(script)],
        env=environment,
        capture_output=True,
        text=True,
        check=True,
        timeout=60,
        cwd=os.path.dirname(tavrin.__path__[0]),
    ).stdout.split()


def test_simulated_camera_attaches_with_the_first_camera_of_the_process(tmp_path):
    output = run_fresh_process(
        """
        import tavrin
        with tavrin.Camera(simulated=True) as camera:
            print(camera.name)
        print(len(tavrin.list_cameras()))
        """,
        tmp_path,
    )
    assert output == ["Tavrin730QV_01", "1"]


def test_simulated_camera_asked_for_too_late_is_refused(tmp_path):
    output = run_fresh_process(
        """
        import tavrin
        print(len(tavrin.list_cameras()))
        try:
            tavrin.Camera(simulated=True)
        except RuntimeError:
            print("refused")
        """,
        tmp_path,
    )
    assert output == ["0", "refused"]


@pytest.fixture
def dialogs_answered_with_escape(monkeypatch):
    """A display to show dialogs on, and a person who closes each one at once."""
    monkeypatch.setenv("DISPLAY", ":9999")  # headless in the library: no server there
    opened = []

    def close_at_once(dialog, event, context):
        if event == lib.DIALOG_AUTOMATION_CREATED:
            opened.append(dialog)
            lib.DialogInputKey(dialog, lib.VK_ESCAPE)
        return 0

    hook = lib.DIALOGAUTOMATIONPROC(close_at_once)
    lib.SetDialogAutomationHook(hook, None)
    yield opened
    lib.SetDialogAutomationHook(lib.DIALOGAUTOMATIONPROC(), None)


@pytest.mark.parametrize(
    "dialog", ["show_format_dialog", "show_image_dialog", "show_analog_dialog"]
)
def test_dialog_runs_on_the_calling_thread_until_closed(
    camera, dialogs_answered_with_escape, dialog
):
    getattr(camera, dialog)()
    assert dialogs_answered_with_escape


def test_dialog_without_a_display_is_refused_rather_than_waiting_for_ever(camera, monkeypatch):
    monkeypatch.delenv("DISPLAY", raising=False)
    monkeypatch.delenv("WAYLAND_DISPLAY", raising=False)
    with pytest.raises(RuntimeError, match="display"):
        camera.show_analog_dialog()
    monkeypatch.setenv("DISPLAY", ":0")
    monkeypatch.setenv("TAVRIN_DISPLAY", "off")
    with pytest.raises(RuntimeError, match="display"):
        camera.show_image_dialog()


def test_format_dialog_is_refused_during_a_stream(camera, dialogs_answered_with_escape):
    with camera.stream() as frames:
        next(frames)
        with pytest.raises(tavrin.TavrinError):
            camera.show_format_dialog()
        next(frames)
    assert not dialogs_answered_with_escape
