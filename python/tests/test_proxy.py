"""Proxy settings of the client, through a proxy of the test's own on
127.0.0.1."""

from __future__ import annotations

import base64

import pytest

import kolvarin
from kolvarin import ErrorCode as E

from conftest import SHINJUKU, YOKOHAMA

TWO = [(*SHINJUKU, "a"), (*YOKOHAMA, "b")]


@pytest.mark.parametrize("form", ["{}", "http://{}", "http://{}/"])
def test_a_named_proxy_carries_the_requests(make_client, local_proxy, sim_url, form):
    proxy = local_proxy()
    client = make_client(proxy=form.format(proxy.address))
    assert client.route(TWO).locations[1].tag == "b"
    assert client.geocode("東京都").found
    assert [(method, target) for method, target, _ in proxy.requests] == [
        ("POST", sim_url), ("POST", sim_url)]


def test_credentials_go_to_a_proxy_that_asks_for_them(make_client, local_proxy):
    proxy = local_proxy("alice:s3cret")
    client = make_client(proxy=proxy.address, proxy_user="alice", proxy_password="s3cret")
    assert client.account().member_kind
    expected = "Basic " + base64.b64encode(b"alice:s3cret").decode()
    assert proxy.requests[-1][2] == expected
    assert all(authorization in (None, expected, "Basic Og==")
               for _, _, authorization in proxy.requests)


@pytest.mark.parametrize("user, password", [(None, None), ("alice", "wrong")])
def test_a_proxy_that_refuses_the_credentials_is_a_transport_error(make_client, local_proxy,
                                                                   user, password):
    proxy = local_proxy("alice:s3cret")
    client = make_client(proxy=proxy.address, proxy_user=user, proxy_password=password)
    with pytest.raises(kolvarin.TransportError) as raised:
        client.route(TWO)
    assert (raised.value.code, raised.value.status) == (E.STATUS_NAMED_PROXY, 407)


def test_a_proxy_that_is_not_there_is_a_transport_error(make_client, closed_port):
    with pytest.raises(kolvarin.TransportError) as raised:
        make_client(proxy=f"127.0.0.1:{closed_port}").route(TWO)
    assert (raised.value.code, raised.value.status) == (E.SEND_NAMED_PROXY, 12029)


def test_each_client_uses_its_own_proxy_setting(make_client, local_proxy):
    proxy = local_proxy()
    proxied = make_client(proxy=proxy.address)
    direct = make_client(proxy="direct")
    inheriting = make_client(proxy=None)
    proxied.route(TWO)
    direct.route(TWO)
    assert len(proxy.requests) == 1
    proxied.route(TWO)
    inheriting.route(TWO)  # keeps what the process has: the proxy just set
    assert len(proxy.requests) == 3
    direct.route(TWO)
    inheriting.route(TWO)
    assert len(proxy.requests) == 3


def test_a_proxy_configuration_script_chooses_the_proxy(make_client, local_proxy, tmp_path):
    proxy = local_proxy()
    script = tmp_path / "proxy.pac"
    script.write_text('function FindProxyForURL(url, host) { return "PROXY %s"; }\n'
                      % proxy.address)
    client = make_client(proxy=None, proxy_script=script.as_uri())
    assert client.route(TWO).locations
    assert len(proxy.requests) == 1


@pytest.mark.parametrize(
    "proxy, setting",
    [("direct", 0), (False, 0), ("system", 1), (True, 1), ("user", 7), ("named", 3)],
)
def test_each_proxy_mode_is_the_librarys_setting(make_client, lib, local_proxy, monkeypatch,
                                                 tmp_path, proxy, setting):
    # No configuration of the machine or the user, and no proxy variables:
    # every mode but the named proxy then goes out directly.
    for name in ("http_proxy", "https_proxy", "all_proxy", "no_proxy"):
        monkeypatch.delenv(name, raising=False)
        monkeypatch.delenv(name.upper(), raising=False)
    monkeypatch.setenv("XDG_CONFIG_DIRS", str(tmp_path / "none"))
    monkeypatch.setenv("XDG_CONFIG_HOME", str(tmp_path / "none"))
    named = local_proxy()
    client = make_client(proxy=named.address if proxy == "named" else proxy)
    chosen = []
    lib.set_trace_handler(lambda kind, text: kind == 2 and chosen.append(text))
    try:
        assert client.route(TWO).locations
    finally:
        lib.set_trace_handler(None)
    assert len(chosen) == 1 and chosen[0].startswith(f"Setting {setting}:")
    assert len(named.requests) == (1 if proxy == "named" else 0)
