"""What the tests share: the library under test, the simulator of the
services on a loopback port, and clients pointed at it.

The environment says what to test:

- KOLVARIN_LIBRARY: the library file (required);
- KOLVARIN_SIM: the kolvarin-sim program (required by the tests that talk
  to a service);
- KOLVARIN_INCLUDE: the directories of kolvarin.h and kolvarin_version.h,
  separated by os.pathsep (default: include/ of the source tree);
- KOLVARIN_EXAMPLES: the directory of the example scripts (default:
  examples/python of the source tree).
"""

from __future__ import annotations

import math
import os
import pathlib
import re
import select
import subprocess
import tempfile
import time
from typing import Dict, Optional, Tuple

import pytest

import kolvarin

SOURCE_TREE = pathlib.Path(__file__).resolve().parents[2]

# Municipal offices the simulator's gazetteer knows: (lon, lat).
SHINJUKU = (139.7036, 35.6938)
YOKOHAMA = (139.6318, 35.4505)
NAGOYA = (136.9066, 35.1815)
OSAKA = (135.5023, 34.6937)
SHIBUYA = (139.6981, 35.6640)

# The longest a simulator may take to say where it listens.
STARTUP_SECONDS = 10
# Time-outs of the clients of the tests: no exchange with a simulator that
# answers at once takes long, and none may hang the run.
CLIENT_TIMEOUT = 10


def haversine(a: Tuple[float, float], b: Tuple[float, float]) -> float:
    """The great-circle distance in metres between two (lon, lat)."""
    lon1, lat1, lon2, lat2 = map(math.radians, (*a, *b))
    h = (math.sin((lat2 - lat1) / 2) ** 2
         + math.cos(lat1) * math.cos(lat2) * math.sin((lon2 - lon1) / 2) ** 2)
    return 2 * 6371008.8 * math.asin(math.sqrt(h))


def required_environment(name: str) -> str:
    value = os.environ.get(name)
    if not value:
        pytest.fail(f"{name} must be set for these tests (see conftest.py)", pytrace=False)
    return value


@pytest.fixture(scope="session")
def library_path() -> str:
    return required_environment("KOLVARIN_LIBRARY")


@pytest.fixture(scope="session")
def lib(library_path) -> kolvarin.Library:
    return kolvarin.load(library_path)


def _end_with_parent():
    """What a child runs before its program: ask for SIGTERM when the test
    process ends, so that no simulator outlives a run that crashed."""
    import ctypes
    import signal

    prctl = ctypes.CDLL(None, use_errno=True).prctl
    pr_set_pdeathsig = 1
    return lambda: prctl(pr_set_pdeathsig, signal.SIGTERM)


class Simulator:
    """A kolvarin-sim process on 127.0.0.1, started with `args`."""

    LINE = re.compile(rb"^listening on (http://127\.0\.0\.1:\d+/)\n")

    def __init__(self, program: str, args: Tuple[str, ...]):
        self.args = args
        self._log = tempfile.TemporaryFile()
        self.process = subprocess.Popen([program, "--port", "0", "--quiet", *args],
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=self._log, preexec_fn=_end_with_parent())
        try:
            self.url = self._first_line()
        except Exception:
            self.stop()
            raise

    def _first_line(self) -> str:
        fd = self.process.stdout.fileno()
        line = b""
        deadline = time.monotonic() + STARTUP_SECONDS
        while not line.endswith(b"\n"):
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise RuntimeError(f"kolvarin-sim {self.args} said nothing in "
                                   f"{STARTUP_SECONDS} s")
            ready, _, _ = select.select([fd], [], [], remaining)
            if ready:
                chunk = os.read(fd, 256)
                if not chunk:
                    self._log.seek(0)
                    raise RuntimeError(f"kolvarin-sim {self.args} ended: "
                                       f"{self._log.read().decode(errors='replace')}")
                line += chunk
        match = self.LINE.match(line)
        if not match:
            raise RuntimeError(f"kolvarin-sim {self.args} began with {line!r}")
        return match.group(1).decode()

    def stop(self) -> None:
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(timeout=5)
        self.process.stdout.close()
        self._log.close()


@pytest.fixture(scope="session")
def simulators():
    """start(*args): the URL of a simulator started with `args` (one per
    set of arguments for the whole session, stopped at its end)."""
    program = required_environment("KOLVARIN_SIM")
    started: Dict[Tuple[str, ...], Simulator] = {}

    def start(*args: str) -> str:
        if args not in started:
            started[args] = Simulator(program, args)
        return started[args].url

    yield start
    for simulator in started.values():
        simulator.stop()


@pytest.fixture(scope="session")
def sim_url(simulators) -> str:
    return simulators()


@pytest.fixture
def make_client(lib, sim_url):
    """make_client(url=None, **keywords): a client of the simulator (or of
    `url`), without a proxy and with the tests' time-outs, closed after the
    test."""
    clients = []

    def make(url: Optional[str] = None, **keywords) -> kolvarin.Client:
        keywords.setdefault("user", "test-user")
        keywords.setdefault("uuid", "test-uuid")
        keywords.setdefault("proxy", False)
        keywords.setdefault("timeout", CLIENT_TIMEOUT)
        keywords.setdefault("total_timeout", 3 * CLIENT_TIMEOUT)
        client = kolvarin.Client(url or sim_url, library=lib.path, **keywords)
        clients.append(client)
        return client

    yield make
    for client in clients:
        client.close()


@pytest.fixture
def client(make_client) -> kolvarin.Client:
    return make_client()


@pytest.fixture(scope="session")
def closed_port() -> int:
    """A port of 127.0.0.1 that nothing listens on (bound, never listened)."""
    import socket

    holder = socket.socket()
    holder.bind(("127.0.0.1", 0))
    yield holder.getsockname()[1]
    holder.close()


class LocalProxy:
    """An HTTP proxy on 127.0.0.1 that forwards to 127.0.0.1 only.

    ``requests`` lists every request it was sent: (method, target, the
    Proxy-Authorization header or None).  With ``credentials``
    ("user:password") it answers 407 to requests without them."""

    HOP_BY_HOP = {"connection", "keep-alive", "proxy-authorization", "proxy-connection",
                  "proxy-authenticate", "te", "trailer", "transfer-encoding", "upgrade",
                  "content-length"}

    def __init__(self, credentials: Optional[str] = None):
        import base64
        import http.client
        import http.server
        import threading
        from urllib.parse import urlsplit

        self.requests = []
        proxy = self
        expected = (None if credentials is None
                    else "Basic " + base64.b64encode(credentials.encode()).decode())

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def reply(self, status, headers=(), body=b""):
                self.send_response(status)
                for name, value in headers:
                    self.send_header(name, value)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Connection", "close")
                self.end_headers()
                self.wfile.write(body)

            def do_POST(self):
                authorization = self.headers.get("Proxy-Authorization")
                proxy.requests.append((self.command, self.path, authorization))
                body = self.rfile.read(int(self.headers.get("Content-Length") or 0))
                if expected is not None and authorization != expected:
                    self.reply(407, [("Proxy-Authenticate", 'Basic realm="kolvarin-test"')])
                    return
                target = urlsplit(self.path)
                if target.scheme != "http" or target.hostname != "127.0.0.1":
                    self.reply(403)
                    return
                upstream = http.client.HTTPConnection("127.0.0.1", target.port, timeout=10)
                try:
                    headers = {k: v for k, v in self.headers.items()
                               if k.lower() not in proxy.HOP_BY_HOP}
                    path = target.path + (f"?{target.query}" if target.query else "")
                    upstream.request("POST", path or "/", body, headers)
                    answer = upstream.getresponse()
                    data = answer.read()
                    self.reply(answer.status, [(k, v) for k, v in answer.getheaders()
                                               if k.lower() not in proxy.HOP_BY_HOP], data)
                finally:
                    upstream.close()

            do_GET = do_POST

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.address = f"127.0.0.1:{self.server.server_address[1]}"
        self.thread = threading.Thread(target=self.server.serve_forever,
                                       kwargs={"poll_interval": 0.05}, daemon=True)
        self.thread.start()

    def close(self) -> None:
        self.server.shutdown()
        self.server.server_close()
        self.thread.join(timeout=5)


@pytest.fixture
def local_proxy():
    """local_proxy(credentials=None): a LocalProxy, closed after the test."""
    proxies = []

    def start(credentials: Optional[str] = None) -> LocalProxy:
        proxies.append(LocalProxy(credentials))
        return proxies[-1]

    yield start
    for proxy in proxies:
        proxy.close()
