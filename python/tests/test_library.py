"""Finding and loading the library, its last error as exceptions, and the
handlers it calls back."""

from __future__ import annotations

import ctypes.util
import os
import pathlib
import subprocess
import sys
import time

import pytest

import kolvarin
from kolvarin.records import Loc, Pnt

from conftest import SHINJUKU, YOKOHAMA


@pytest.mark.parametrize(
    "explicit, environment, found, expected",
    [
        ("/explicit/libkolvarin.so", "/env/libkolvarin.so", "libkolvarin.so.2",
         "/explicit/libkolvarin.so"),
        (None, "/env/libkolvarin.so", "libkolvarin.so.2", "/env/libkolvarin.so"),
        (None, None, "libkolvarin.so.7", "libkolvarin.so.7"),
        (None, None, None, "libkolvarin.so.2"),
        (pathlib.Path("/as/path.so"), None, None, "/as/path.so"),
    ],
)
def test_the_library_is_looked_up_in_order(monkeypatch, explicit, environment, found, expected):
    if environment is None:
        monkeypatch.delenv("KOLVARIN_LIBRARY", raising=False)
    else:
        monkeypatch.setenv("KOLVARIN_LIBRARY", environment)
    asked = []
    monkeypatch.setattr(ctypes.util, "find_library", lambda name: asked.append(name) or found)
    assert kolvarin.find_library(explicit) == expected
    assert asked == ([] if explicit or environment else ["kolvarin"])


def test_one_library_object_per_file_whatever_the_path(lib, tmp_path, monkeypatch):
    link = tmp_path / "libkolvarin-link.so"
    link.symlink_to(os.path.realpath(lib.path))
    assert kolvarin.load(lib.path) is lib
    assert kolvarin.load(str(link)) is lib
    monkeypatch.setenv("KOLVARIN_LIBRARY", str(link))
    assert kolvarin.load() is lib
    assert kolvarin.Client("http://127.0.0.1:1/", library=lib.path).library is lib


def test_a_name_the_system_resolves_gives_the_same_library_as_its_path(lib):
    directory = os.path.dirname(os.path.realpath(lib.path))
    program = (
        "import kolvarin, sys\n"
        "by_path = kolvarin.load(sys.argv[1])\n"
        "by_name = kolvarin.load('libkolvarin.so.2')\n"
        "print(by_name is by_path, by_name.lock is by_path.lock)\n"
    )
    environment = dict(os.environ, LD_LIBRARY_PATH=directory)
    done = subprocess.run([sys.executable, "-c", program, lib.path], capture_output=True,
                          text=True, timeout=60, env=environment)
    assert done.returncode == 0, done.stderr
    assert done.stdout.split() == ["True", "True"]


@pytest.mark.parametrize("path, reason", [
    ("/nonexistent/libkolvarin.so.2", "cannot load"),
    ("libc.so.6", "is no libkolvarin"),
])
def test_a_library_that_cannot_be_used_raises_library_not_found(path, reason):
    with pytest.raises(kolvarin.LibraryNotFoundError) as raised:
        kolvarin.load(path)
    assert isinstance(raised.value, OSError)
    assert path in str(raised.value) and reason in str(raised.value)


def test_the_version_is_the_packages(lib):
    major, minor, patch = (int(part) for part in kolvarin.__version__.split("."))
    assert lib.version == major * 1000 + minor * 100 + patch
    assert not lib.missing


def test_the_package_under_test_is_the_installed_one():
    venv = os.environ.get("KOLVARIN_VENV")
    if not venv:
        pytest.skip("KOLVARIN_VENV names the environment the package was installed into")
    assert pathlib.Path(kolvarin.__file__).resolve().is_relative_to(pathlib.Path(venv).resolve())


def run_fresh(lib, code: str) -> str:
    """Runs `code` with `lib` loaded as `lib` in a process of its own."""
    program = f"import kolvarin, sys\nlib = kolvarin.load(sys.argv[1])\n{code}"
    done = subprocess.run([sys.executable, "-c", program, lib.path], capture_output=True,
                          text=True, timeout=60, encoding="utf-8")
    assert done.returncode == 0, done.stderr
    return done.stdout


def test_the_last_error_starts_empty_and_outlives_a_success(lib):
    out = run_fresh(lib, (
        "print(lib.last_error())\n"
        "lib.cdll.NVX_RVWS_GetLoc(kolvarin.records.Loc(), 0)\n"
        "lib.cdll.NVX_RVWS_ClearLocs()\n"
        "print(lib.last_error())\n"
    ))
    assert out.splitlines() == ["(0, '')", "(1412, 'Locがありません')"]


@pytest.mark.parametrize(
    "call, code",
    [
        (lambda c: c.NVX_RVWS_GetLoc(Loc(), 0), kolvarin.ErrorCode.NO_LOC),
        (lambda c: c.NVX_RVWS_GetLoc(None, 0), kolvarin.ErrorCode.NO_LOC),
        (lambda c: c.NVX_RVWS_GetPnt(Pnt(), 0), kolvarin.ErrorCode.NO_PNT),
        (lambda c: c.NVX_RVWS_GetRns(None), kolvarin.ErrorCode.GET_RNS),
        (lambda c: c.NVX_RVWS_SetCRParam(None), kolvarin.ErrorCode.SET_CR_PARAM),
        (lambda c: c.NVX_RVWS_GetCOW4Param(None), kolvarin.ErrorCode.GET_COW4_PARAM),
    ],
)
def test_a_failure_of_the_library_becomes_an_error_with_its_code(lib, call, code):
    with lib.lock:
        lib.cdll.NVX_RVWS_ClearLocs()
        lib.cdll.NVX_RVWS_CalcStraightLine()  # empties the results, sends nothing
        assert call(lib.cdll) == 0
        error = lib.error()
    assert type(error) is kolvarin.Error
    assert error.code == code and isinstance(error.code, kolvarin.ErrorCode)
    assert error.message and isinstance(error.message, str)
    assert str(error).startswith(f"[{int(code)} {code.name}] ")


def test_an_index_beyond_the_list_has_its_own_code(lib):
    with lib.lock:
        lib.cdll.NVX_RVWS_SetLocs((Loc * 2)(Loc(Tag="a"), Loc(Tag="b")), 2)
        assert lib.cdll.NVX_RVWS_GetLoc(Loc(), 2) == 0
        error = lib.error()
        lib.cdll.NVX_RVWS_ClearLocs()
    assert error.code == kolvarin.ErrorCode.LOC_INDEX


@pytest.mark.parametrize("answer, saved, code", [(1, True, None), (2, False, 1911)])
def test_the_message_box_handler_answers_the_library(lib, tmp_path, answer, saved, code):
    path = tmp_path / "places.csv"
    path.write_bytes(b"old\r\n")
    boxes = []
    lib.set_message_box_handler(lambda text, caption, buttons: boxes.append(
        (text, caption, buttons)) or answer)
    try:
        with lib.lock:
            lib.cdll.NVX_RVWS_SetLocs((Loc * 1)(Loc(Node="N", Lon="1", Lat="2", Tag="東京")), 1)
            result = lib.cdll.NVX_RVWS_SaveLocationbyCSV(str(path).encode("cp932"))
            error = None if result else lib.error()
            lib.cdll.NVX_RVWS_ClearLocs()
    finally:
        lib.set_message_box_handler(None)
    assert len(boxes) == 1 and boxes[0][2] == 1  # one box, with OK and Cancel
    assert (path.read_bytes() != b"old\r\n") == saved
    assert (error.code if error else None) == code
    if saved:
        assert path.read_bytes() == "N,1,2,東京\r\n".encode("cp932")


def test_a_removed_or_failing_handler_leaves_the_default_answer(lib):
    calls = []

    def failing(text, caption, buttons):
        calls.append(text)
        raise RuntimeError("a bug in the handler")

    lib.set_message_box_handler(failing)
    try:
        assert lib.cdll.NVX_RVWS_LastErrorCode() == lib.last_error()[0]  # shows an OK box
        assert calls == ["NVX_RVWS_LastErrorCode"]
    finally:
        lib.set_message_box_handler(None)
    lib.cdll.NVX_RVWS_LastErrorCode()
    assert calls == ["NVX_RVWS_LastErrorCode"]


def test_the_trace_handler_sees_the_exchange(lib, client):
    events = []
    lib.set_trace_handler(lambda kind, text: events.append((kind, text)))
    try:
        client.route([(*SHINJUKU, "a"), (*YOKOHAMA, "b")], points=0)
    finally:
        lib.set_trace_handler(None)
    kinds = [kind for kind, _ in events]
    assert kinds[0] == 1 and events[0][1].startswith("CalcRoute http://127.0.0.1:")
    assert kinds[-1] == 10 and events[-1][1] == "ok"
    assert kinds == sorted(kinds)
    assert all(kind in kolvarin.TRACE_KINDS for kind in kinds)
    client.route([(*SHINJUKU, "a"), (*YOKOHAMA, "b")], points=0)
    assert len(events) == len(kinds)  # removed: no more events


@pytest.mark.parametrize("handler", [lambda *sizes: True, lambda *sizes: 1 / 0])
def test_the_progress_handler_cancels_a_call(lib, simulators, make_client, handler):
    slow = make_client(simulators("--delay", "3000"))
    seen = []
    lib.set_progress_handler(lambda *sizes: seen.append(sizes) or handler(*sizes))
    started = time.monotonic()
    try:
        with pytest.raises(kolvarin.TransportError) as raised:
            slow.route([(*SHINJUKU, "a"), (*YOKOHAMA, "b")], points=0)
    finally:
        lib.set_progress_handler(None)
    assert time.monotonic() - started < 2.5  # not the 3 s the answer takes
    assert len(seen) == 1
    assert raised.value.status == 12017
