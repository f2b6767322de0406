"""The example scripts of examples/python, each run as a program against
the simulator."""

from __future__ import annotations

import importlib.util
import os
import pathlib
import re
import subprocess
import sys

import pytest

from conftest import SOURCE_TREE


@pytest.fixture(scope="session")
def examples() -> pathlib.Path:
    directory = pathlib.Path(os.environ.get("KOLVARIN_EXAMPLES")
                             or SOURCE_TREE / "examples" / "python")
    if not (directory / "route_table.py").exists():
        pytest.fail(f"no examples in {directory}")
    return directory


@pytest.fixture
def run(examples, library_path):
    def run_example(name, *args, expect=0):
        environment = dict(os.environ, KOLVARIN_LIBRARY=library_path, PYTHONIOENCODING="utf-8")
        environment.pop("KOLVARIN_URL", None)
        done = subprocess.run([sys.executable, str(examples / name), *args],
                              capture_output=True, text=True, encoding="utf-8",
                              env=environment, timeout=60)
        assert done.returncode == expect, done.stdout + done.stderr
        return done

    return run_example


def load_example(examples, name):
    spec = importlib.util.spec_from_file_location(name.replace(".py", ""), examples / name)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def test_route_table_prints_each_leg_and_the_totals(run, examples, client, sim_url):
    out = run("route_table.py", "--url", sim_url).stdout
    places = load_example(examples, "route_table.py").DEFAULT_ROUTE
    route = client.route(places, points=0)
    rows = [line.split() for line in out.splitlines() if re.match(r"\s*\d+\s", line)]
    assert [row[1] for row in rows] == [tag for _, _, tag in places]
    assert [int(row[2]) for row in rows] == [loc.dist for loc in route.locations]
    assert [int(row[3]) for row in rows] == [loc.time for loc in route.locations]
    total = next(line.split() for line in out.splitlines() if line.split()[:1] == ["Total"])
    assert (int(total[1]), int(total[2])) == (route.dist, route.time)
    for section in route.toll_sections:
        assert f"{section.in_interchange} -> {section.out_interchange}" in out
    assert f"Network: {route.network.folder}" in out


def test_route_table_takes_locations_and_the_optimised_order(run, sim_url):
    out = run("route_table.py", "--url", sim_url, "--optimise", "139.7036,35.6938,新宿",
              "136.9066,35.1815,名古屋", "139.6318,35.4505,横浜").stdout
    rows = [line.split()[1] for line in out.splitlines() if re.match(r"\s*\d+\s", line)]
    assert rows == ["新宿", "横浜", "名古屋"]


def test_route_table_reports_a_failure_and_ends_with_1(run, closed_port):
    done = run("route_table.py", "--url", f"http://127.0.0.1:{closed_port}/", expect=1)
    assert "[5010 SEND_DIRECT]" in done.stderr


def test_an_example_without_a_url_says_so(run):
    done = run("route_table.py", expect=2)
    assert "--url" in done.stderr


def test_geocode_answers_each_kind_of_question(run, sim_url):
    out = run("geocode.py", "--url", sim_url).stdout
    assert "東京都新宿区西新宿2-8-1: 東京都新宿区 (code 13104, level 2)" in out
    assert "rest '西新宿2-8-1'" in out
    assert "135.5023,34.6937: nearest 大阪府大阪市" in out
    assert "〒460-0001: 愛知県名古屋市 (code 23100)" in out
    out = run("geocode.py", "--url", sim_url, "どこにもない町", "--postal", "999").stdout
    assert out.splitlines() == ["どこにもない町: not found", "〒999: no address"]


def test_errors_shows_each_kind_of_failure(run, sim_url):
    out = run("errors.py", "--url", sim_url).stdout
    expected = [
        "a route without locations: Error code=4202 (CALC_ROUTE_EMPTY)",
        "a location off the network: ServiceError code=4201 (CALC_ROUTE) result=3",
        "a tag code page 932 cannot carry: UnencodableTextError field=Loc.Tag",
        "a tag of 127 bytes: TextTooLongError field=Loc.Tag",
        "reading a location of an empty list: Error code=1412 (NO_LOC)",
        "a URL of another scheme: TransportError code=5000 (BAD_URL) status=None",
    ]
    titles = [line for line in out.splitlines() if not line.startswith("    ")]
    assert titles == expected
    assert "    CalcRoute Locがありません" in out.splitlines()


def test_proxy_goes_through_the_proxy(run, examples, client, local_proxy, sim_url):
    proxy = local_proxy("alice:s3cret")
    out = run("proxy.py", "--url", sim_url, "--proxy", proxy.address, "--proxy-user", "alice",
              "--proxy-password", "s3cret", "--timeout", "10").stdout
    route = client.route(load_example(examples, "proxy.py").ROUTE, points=0)
    assert out.splitlines()[0] == f"route: {route.dist} m, {route.time} min"
    assert out.splitlines()[1] == "account: シミュレータ, valid until 2099/12/31"
    assert {target for _, target, _ in proxy.requests} == {sim_url}
    assert len(proxy.requests) >= 2


def test_proxy_reports_a_proxy_that_is_not_there(run, sim_url, closed_port):
    done = run("proxy.py", "--url", sim_url, "--proxy", f"127.0.0.1:{closed_port}", expect=1)
    assert "could not be reached" in done.stderr and "5021" in done.stderr


def test_proxy_refuses_a_proxy_it_cannot_read(run, sim_url):
    done = run("proxy.py", "--url", sim_url, "--proxy", "nowhere", expect=2)
    assert "host:port" in done.stderr
