"""Failures of the service and of the exchange, as the exceptions of the
package, and the time-outs that end a call."""

from __future__ import annotations

import time

import pytest

import kolvarin
from kolvarin import ErrorCode as E

from conftest import NAGOYA, SHINJUKU, YOKOHAMA

TWO = [(*SHINJUKU, "a"), (*YOKOHAMA, "b")]

OPERATIONS = {
    "route": lambda c: c.route(TWO),
    "opt_route": lambda c: c.opt_route(TWO),
    "straight_line": lambda c: c.straight_line(TWO),
    "one_way": lambda c: c.one_way(SHINJUKU, TWO),
    "area": lambda c: c.area(SHINJUKU, 30),
    "geocode": lambda c: c.geocode("東京都"),
    "reverse": lambda c: c.reverse(*SHINJUKU),
    "postal": lambda c: c.postal("160-0021"),
    "postal_addresses": lambda c: c.postal_addresses("160"),
    "account": lambda c: c.account(),
    "message": lambda c: c.message(1),
}

# What each operation raises when the service answers every request with the
# result 3: the service's refusal, but where the library keeps the result to
# itself.
REFUSED = [
    ("route", kolvarin.ServiceError, E.CALC_ROUTE, "CalcRouteに失敗しました"),
    ("opt_route", kolvarin.Error, E.CALC_OPT_ROUTE, "CalcOptRouteに失敗しました"),
    ("straight_line", kolvarin.ServiceError, E.CALC_STRAIGHT_LINE, None),
    ("one_way", kolvarin.ServiceError, E.CALC_ONE_WAY4, None),
    ("area", kolvarin.ServiceError, E.CALC_AREA3, None),
    ("geocode", kolvarin.ServiceError, E.SEARCH_ADDRESS, None),
    ("reverse", kolvarin.ServiceError, E.NEAREST_ADDRESS, None),
    ("postal", kolvarin.ServiceError, E.SEARCH_ZIP, None),
    ("postal_addresses", kolvarin.ServiceError, E.COUNT_ADDRESS_BY_ZIP, None),
    ("account", kolvarin.Error, E.USER_INFORMATION, "UserInfomation取得に失敗しました"),
]


@pytest.mark.parametrize("operation, kind, code, message", REFUSED)
def test_a_refusal_of_the_service(simulators, make_client, operation, kind, code, message):
    client = make_client(simulators("--fail-result", "3"))
    with pytest.raises(kolvarin.Error) as raised:
        OPERATIONS[operation](client)
    error = raised.value
    assert type(error) is kind
    assert error.code == code
    if kind is kolvarin.ServiceError:
        assert error.result == 3
    if message:
        assert error.message == message
    assert error.message in str(error) and str(int(code)) in str(error)


# Failed exchanges: the operations that report them with the exchange's own
# code (the account information keeps its own).
EXCHANGED = [name for name in OPERATIONS if name != "account"]


@pytest.mark.parametrize("operation", EXCHANGED)
@pytest.mark.parametrize(
    "switch, code, status",
    [
        ("--fault", E.STATUS_DIRECT, 500),    # a SOAP fault with the status 500
        ("--close", E.NO_RESPONSE, None),     # the connection closed unanswered
    ],
)
def test_a_failed_exchange_is_a_transport_error(simulators, make_client, operation, switch,
                                                code, status):
    client = make_client(simulators(switch))
    with pytest.raises(kolvarin.TransportError) as raised:
        OPERATIONS[operation](client)
    assert raised.value.code == code
    assert raised.value.status == status


@pytest.mark.parametrize("operation", ["route", "geocode", "message"])
def test_nothing_listening_is_a_transport_error_with_the_network_error(
        make_client, closed_port, operation):
    client = make_client(f"http://127.0.0.1:{closed_port}/")
    with pytest.raises(kolvarin.TransportError) as raised:
        OPERATIONS[operation](client)
    assert raised.value.code == E.SEND_DIRECT
    assert raised.value.status == 12029  # cannot connect
    assert raised.value.message.startswith("サーバ接続に失敗しました。")


def test_the_account_reports_a_failed_exchange_with_its_own_code(make_client, closed_port):
    with pytest.raises(kolvarin.Error) as raised:
        make_client(f"http://127.0.0.1:{closed_port}/").account()
    assert type(raised.value) is kolvarin.Error and raised.value.code == E.USER_INFORMATION


@pytest.mark.parametrize("url", ["ftp://127.0.0.1/RVWS/Service.asmx", "127.0.0.1:80/RVWS"])
def test_a_url_of_no_http_is_refused_by_the_library(make_client, url):
    with pytest.raises(kolvarin.TransportError) as raised:
        make_client(url).route(TWO)
    assert raised.value.code == E.BAD_URL
    assert raised.value.message == "接続時エラー：URLが不正です"


def test_each_failure_raises_its_own_error_not_the_last_one(simulators, make_client):
    refusing = make_client(simulators("--fail-result", "3"))
    faulty = make_client(simulators("--fault"))
    with pytest.raises(kolvarin.ServiceError):
        refusing.route(TWO)
    with pytest.raises(kolvarin.TransportError) as raised:
        faulty.route(TWO)
    assert raised.value.code == E.STATUS_DIRECT


def test_a_service_error_survives_pickling():
    import pickle

    error = pickle.loads(pickle.dumps(kolvarin.ServiceError(4201, "CalcRouteに失敗しました", 3)))
    assert (error.code, error.message, error.result) == (E.CALC_ROUTE, "CalcRouteに失敗しました", 3)


# -- time-outs ----------------------------------------------------------------

# The simulator below answers 3 s late; a time-out must end the call well
# before.  (The library looks at the receive time-out about once a second.)
LATE_MS = 3000


@pytest.mark.parametrize("timeout", [0.3, (5, 5, 0.3)])
def test_the_receive_time_out_ends_a_call(simulators, make_client, timeout):
    client = make_client(simulators("--delay", str(LATE_MS)), timeout=timeout)
    started = time.monotonic()
    with pytest.raises(kolvarin.TransportError) as raised:
        client.route(TWO)
    assert time.monotonic() - started < LATE_MS / 1000 - 0.5
    assert raised.value.code == E.NO_RESPONSE


def test_a_time_out_longer_than_the_wait_lets_the_call_finish(simulators, make_client):
    client = make_client(simulators("--delay", "200"), timeout=(5, 5, 5))
    assert client.route(TWO).locations


def test_the_total_time_out_ends_a_call(simulators, make_client):
    client = make_client(simulators("--delay", str(LATE_MS)), timeout=0, total_timeout=0.4)
    started = time.monotonic()
    with pytest.raises(kolvarin.TransportError) as raised:
        client.route(TWO)
    assert time.monotonic() - started < LATE_MS / 1000 - 0.5
    assert raised.value.code == E.NO_RESPONSE


def test_a_client_without_time_outs_keeps_the_processs(simulators, make_client):
    late = simulators("--delay", str(LATE_MS))
    strict = make_client(late, timeout=0.3)
    with pytest.raises(kolvarin.TransportError):
        strict.route(TWO)
    inheriting = make_client(late, timeout=None, total_timeout=None)
    started = time.monotonic()
    with pytest.raises(kolvarin.TransportError):
        inheriting.route([(*SHINJUKU, "a"), (*NAGOYA, "b")])
    assert time.monotonic() - started < LATE_MS / 1000 - 0.5
