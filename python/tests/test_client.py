"""The client against the simulator: every operation's results, its
arguments, and the client's own life."""

from __future__ import annotations

import math

import pytest

import kolvarin
from kolvarin import ErrorCode, Location
from kolvarin.records import Environ

from conftest import NAGOYA, OSAKA, SHIBUYA, SHINJUKU, YOKOHAMA, haversine

TOKYO_TO_NAGOYA = [(*SHINJUKU, "新宿区役所"), (*YOKOHAMA, "横浜市役所"), (*NAGOYA, "名古屋市役所")]


def close_to(position, expected, metres=1.0):
    return position is not None and haversine(position, expected) <= metres


# -- routes -------------------------------------------------------------------


def test_a_route_gives_its_locations_in_order_with_the_legs_figures(client):
    route = client.route(TOKYO_TO_NAGOYA)
    assert [loc.tag for loc in route.locations] == ["新宿区役所", "横浜市役所", "名古屋市役所"]
    for loc, (lon, lat, _) in zip(route.locations, TOKYO_TO_NAGOYA):
        assert close_to(loc.position, (lon, lat))
    first, *legs = route.locations
    assert (first.dist, first.time) == (0, 0)
    for loc, (a, b) in zip(legs, [(SHINJUKU, YOKOHAMA), (YOKOHAMA, NAGOYA)]):
        assert loc.dist >= haversine(a, b)  # a road is never shorter than the straight line
        assert loc.time > 0 and loc.dsec > 0
    assert route.dist == sum(loc.dist for loc in route.locations)
    assert route.time == sum(loc.time for loc in route.locations)
    assert route.tolls.m == sum(loc.tolls.m for loc in route.locations)
    assert route.network is not None and route.network.folder


def test_a_route_gives_points_nodes_and_toll_sections(client):
    route = client.route(TOKYO_TO_NAGOYA)
    assert route.points and all(p.position for p in route.points)
    assert close_to(route.points[0].position, SHINJUKU)
    assert close_to(route.points[-1].position, NAGOYA)
    stops = [node for node in route.nodes if node.loc_flag == 1]
    assert len(stops) == 3 and stops[0].name == "新宿区"
    assert [node.dist for node in route.nodes] == sorted(node.dist for node in route.nodes)
    assert route.toll_sections
    for section in route.toll_sections:
        assert section.in_interchange and section.out_interchange and section.dist > 0
        assert section.tolls.ss > 0
    assert sum(s.dist for s in route.toll_sections) == sum(
        loc.highway_dist for loc in route.locations)


@pytest.mark.parametrize(
    "option, check",
    [
        ({"points": 0}, lambda r: r.points == []),
        ({"points": 7}, lambda r: len(r.points) == 7),
        ({"nodes": False}, lambda r: r.nodes == []),
        ({"toll_sections": False}, lambda r: r.toll_sections == []),
        ({"highway": False}, lambda r: all(loc.highway_dist == 0 for loc in r.locations)),
        ({"tolls": False}, lambda r: r.tolls == kolvarin.Tolls()),
        ({"route_kind": 1}, lambda r: r.toll_sections == [] and r.tolls == kolvarin.Tolls()),
    ],
)
def test_route_options_reach_the_service(client, option, check):
    full = client.route(TOKYO_TO_NAGOYA)
    assert not check(full)  # each check tells the option's result from the default's
    assert check(client.route(TOKYO_TO_NAGOYA, **option))


@pytest.mark.parametrize(
    "given, expected",
    [
        ((139.7036, 35.6938), ("139.7036", "35.6938", "", "JP13104")),
        ((139, 35.5, "整数"), ("139", "35.5", "整数", "JP13201")),
        (("139.703600", "35.693800", "text"), ("139.703600", "35.693800", "text", "JP13104")),
        ([139.70360000001, 35.6938], ("139.7036", "35.6938", "", "JP13104")),
        (Location("139.7036", "35.6938", tag="tagged", node="MY-NODE"),
         ("139.7036", "35.6938", "tagged", "MY-NODE")),
    ],
)
def test_locations_are_taken_as_tuples_lists_or_locations(client, given, expected):
    route = client.route([given, (*YOKOHAMA, "end")], points=0)
    lon, lat, tag, node = expected
    first = route.locations[0]
    assert close_to(first.position, (float(lon), float(lat)))
    assert (first.tag, first.node) == (tag, node)


@pytest.mark.parametrize(
    "bad, error",
    [
        ((139.7,), TypeError),
        ((139.7, 35.6, "tag", "extra"), TypeError),
        ("139.7,35.6", TypeError),
        ((True, 35.6), TypeError),
        ((float("nan"), 35.6), ValueError),
        ((139.7, float("inf")), ValueError),
        ((139.7, 35.6, "Café"), kolvarin.UnencodableTextError),
        ((139.7, 35.6, "x" * 127), kolvarin.TextTooLongError),
        (("1" * 32, 35.6), kolvarin.TextTooLongError),
    ],
)
def test_a_location_the_binding_cannot_send_is_refused_before_sending(client, bad, error):
    with pytest.raises(error):
        client.route([(*SHINJUKU, "start"), bad])


def test_an_optimised_route_visits_every_location_in_a_shorter_order(client):
    scrambled = [(*SHINJUKU, "A"), (*OSAKA, "D"), (*YOKOHAMA, "B"), (*NAGOYA, "C")]
    as_given = client.route(scrambled, points=0)
    optimised = client.opt_route(scrambled, points=0)
    assert sorted(loc.tag for loc in optimised.locations) == ["A", "B", "C", "D"]
    assert optimised.dist < as_given.dist
    for loc in optimised.locations:  # each keeps its own position and tag
        lon, lat, _ = next(s for s in scrambled if s[2] == loc.tag)
        assert close_to(loc.position, (lon, lat))


def test_straight_lines_give_the_great_circle_figures(client):
    line = client.straight_line([(*SHINJUKU, "a"), (*OSAKA, "b"), (*SHIBUYA, "c")])
    assert [loc.tag for loc in line.locations] == ["a", "b", "c"]
    assert line.locations[1].dist == pytest.approx(haversine(SHINJUKU, OSAKA), rel=0.005)
    assert line.locations[2].dist == pytest.approx(haversine(OSAKA, SHIBUYA), rel=0.005)
    assert len(line.points) == 3
    assert (line.nodes, line.toll_sections) == ([], [])


@pytest.mark.parametrize(
    "call, code",
    [
        (lambda c: c.route([]), ErrorCode.CALC_ROUTE_EMPTY),
        (lambda c: c.opt_route(iter([])), ErrorCode.CALC_OPT_ROUTE_EMPTY),
        (lambda c: c.straight_line([]), ErrorCode.CALC_STRAIGHT_LINE_EMPTY),
        (lambda c: c.one_way(SHINJUKU, []), ErrorCode.CALC_ONE_WAY4_EMPTY),
    ],
)
def test_an_empty_list_raises_its_code_instead_of_returning_the_last_results(
        client, call, code):
    client.route(TOKYO_TO_NAGOYA)  # results the library would otherwise keep
    with pytest.raises(kolvarin.Error) as raised:
        call(client)
    assert type(raised.value) is kolvarin.Error
    assert raised.value.code == code


def test_a_success_after_a_failure_is_a_success(client):
    with pytest.raises(kolvarin.Error):
        client.route([])
    assert client.route(TOKYO_TO_NAGOYA[:2]).locations  # the last error stays, unread


# -- one way and areas ------------------------------------------------------


def test_one_way_gives_each_destination_with_its_toll_sections(client):
    result = client.one_way(Location(*map(str, SHINJUKU)), [(*SHIBUYA, "near"), (*NAGOYA, "far")])
    near, far = result.destinations
    assert (near.location.tag, far.location.tag) == ("near", "far")
    assert 0 < near.location.dist < far.location.dist
    assert far.location.dist >= haversine(SHINJUKU, NAGOYA)
    assert near.toll_sections == []  # too short for the expressway
    assert len(far.toll_sections) == 1 and far.toll_sections[0].dist == far.location.highway_dist
    assert result.network is not None


def test_one_way_passes_its_range_to_the_service(client):
    within = client.one_way(SHINJUKU, [(*SHIBUYA, "near"), (*NAGOYA, "far")],
                            area_kind=1, area_range=50000)
    near, far = within.destinations
    assert near.location.dist > 0
    assert far.location.dist < 0 and far.toll_sections == []  # not reached


@pytest.mark.parametrize("detail", [0, 1, 2])
def test_an_area_is_a_closed_polygon_within_its_range(client, detail):
    area = client.area(SHINJUKU, 10000, area_kind=1, polygon_detail=detail)
    assert area.polygon_detail == detail
    assert len(area.points) == (16 << detail) + 1
    assert area.points[0] == area.points[-1]
    assert all(0 < haversine(p.position, SHINJUKU) <= 10000 for p in area.points)
    assert area.network is not None


def test_an_area_out_of_range_is_the_services_refusal(client):
    with pytest.raises(kolvarin.ServiceError) as raised:
        client.area(SHINJUKU, 10**9, area_kind=1)
    assert (raised.value.code, raised.value.result) == (ErrorCode.CALC_AREA3, 5)


# -- address searches --------------------------------------------------------


def test_geocode_analyses_an_address_text(client):
    found = client.geocode("東京都新宿区西新宿2-8-1")
    assert found.found
    assert (found.code, found.analyzed, found.rest) == ("13104", "東京都新宿区", "西新宿2-8-1")
    assert found.full_address == "東京都新宿区"
    assert close_to(found.position, SHINJUKU)


def test_geocode_of_an_unknown_address_is_not_found(client):
    missing = client.geocode("どこにもない町")
    assert not missing.found and missing.position is None


def test_geocode_all_keeps_the_order_of_the_texts(client):
    texts = ["愛知県名古屋市", "どこにもない町", "大阪府大阪市北区"]
    results = client.geocode_all(texts)
    assert [r.search for r in results] == texts
    assert [r.code for r in results] == ["23100", "", "27100"]
    assert client.geocode_all([]) == []


def test_geocode_refuses_a_text_code_page_932_cannot_carry(client):
    with pytest.raises(kolvarin.UnencodableTextError) as raised:
        client.geocode("東京都😀")
    assert raised.value.field == "SearchAddressItem.SearchAddress"


def test_reverse_finds_the_nearest_address(client):
    near_shibuya = (139.6990, 35.6650)
    nearest = client.reverse(*near_shibuya)
    assert nearest.full_address == "東京都渋谷区"
    assert (nearest.address.code, nearest.address.zip) == ("13113", "150-0042")
    assert nearest.distance == pytest.approx(haversine(near_shibuya, SHIBUYA), abs=1)


def test_reverse_off_the_network_is_the_services_refusal(client):
    with pytest.raises(kolvarin.ServiceError) as raised:
        client.reverse(0, 0)
    assert (raised.value.code, raised.value.result) == (ErrorCode.NEAREST_ADDRESS, 3)


@pytest.mark.parametrize(
    "code, found, address",
    [("160-0021", True, "東京都新宿区"), ("1600021", True, "東京都新宿区"),
     ("999-9999", False, "")],
)
def test_postal_gives_the_address_of_a_postal_code(client, code, found, address):
    result = client.postal(code)
    assert (result.found, result.full_address, result.zip) == (found, address, code)


@pytest.mark.parametrize(
    "code, expected",
    [("460-0001", ["23100"]), ("999", []), ("460", ["23", "23100"]), ("060", ["01", "01100"])],
)
def test_postal_addresses_lists_every_address_of_a_code(client, code, expected):
    addresses = client.postal_addresses(code)
    assert sorted(a.code for a in addresses) == expected
    assert all(a.zip.replace("-", "").startswith(code.replace("-", "")) for a in addresses)
    assert all(a.full_address and a.position for a in addresses)


def test_postal_addresses_of_a_code_the_service_cannot_read_is_its_refusal(client):
    with pytest.raises(kolvarin.ServiceError) as raised:
        client.postal_addresses("16")  # fewer than three digits
    assert (raised.value.code, raised.value.result) == (ErrorCode.COUNT_ADDRESS_BY_ZIP, 1)


# -- account, messages, identity ------------------------------------------------


def test_the_account_is_the_clients(make_client):
    account = make_client(user="利用者-1").account()
    assert account.member_kind == "シミュレータ"
    assert account.calc_route_max_locs > 0 and account.max_calc_count > 0
    assert account.expand_str[1] == "利用者-1"  # the simulator echoes the UserID it got


def test_two_clients_each_send_their_own_identity(make_client):
    alice, bob = make_client(user="alice"), make_client(user="bob")
    assert [c.account().expand_str[1] for c in (alice, bob, alice)] == ["alice", "bob", "alice"]


@pytest.mark.parametrize("service", ["distance", "geocoding"])
def test_service_messages_of_each_service(client, service):
    text = client.message(100, service)
    assert text.startswith("このサービスはシミュレータです。")
    other = "geocoding" if service == "distance" else "distance"
    assert text != client.message(100, other)


def test_an_unknown_service_is_refused(client):
    with pytest.raises(ValueError):
        client.message(1, "weather")


def test_the_geocoding_url_serves_the_address_searches(make_client, sim_url, closed_port):
    client = make_client(f"http://127.0.0.1:{closed_port}/RVWS/Service.asmx",
                         geocode_url=sim_url)
    assert client.geocode("東京都").found
    with pytest.raises(kolvarin.TransportError):
        client.route(TOKYO_TO_NAGOYA)


@pytest.mark.parametrize(
    "path, keywords, host, port",
    [
        ("RVWS/Service.asmx", {}, "127.0.0.1", None),
        ("", {"host": "front.example", "port": 8443}, "front.example", 8443),
    ],
)
def test_host_and_port_are_the_urls_unless_given(make_client, lib, sim_url, path, keywords,
                                                 host, port):
    client = make_client(sim_url + path, **keywords)
    client.account()
    sent = Environ()
    with lib.lock:
        assert lib.cdll.NVX_RVWS_GetEnviron(sent) == 1
    assert (sent.WSURL, sent.Host, sent.Port) == (
        sim_url + path, host, port or int(sim_url.rsplit(":", 1)[1].strip("/")))
    assert (sent.UserID, sent.UUID) == ("test-user", "test-uuid")


# -- the client's life and its arguments ----------------------------------------


def test_the_client_is_a_context_manager_that_empties_the_lists(make_client, lib):
    with make_client() as client:
        client.route(TOKYO_TO_NAGOYA)
        assert lib.cdll.NVX_RVWS_GetLocsCount() == 3
    assert client.closed
    assert lib.cdll.NVX_RVWS_GetLocsCount() == 0
    with pytest.raises(ValueError):
        client.route(TOKYO_TO_NAGOYA)
    with pytest.raises(ValueError):
        client.geocode_all([])
    with pytest.raises(ValueError):
        with client:
            pass
    client.close()  # a second close is harmless


@pytest.mark.parametrize(
    "keywords, error",
    [
        ({"url": ""}, ValueError),
        ({"url": "http://127.0.0.1/" + "p" * 239}, kolvarin.TextTooLongError),
        ({"user": "Zoë"}, kolvarin.UnencodableTextError),
        ({"port": 2**31}, ValueError),
        ({"timeout": -1}, ValueError),
        ({"timeout": (1, 2)}, ValueError),
        ({"timeout": "5"}, TypeError),
        ({"total_timeout": math.inf}, ValueError),
        ({"proxy": "no-port"}, ValueError),
        ({"proxy": "host:99999"}, ValueError),
        ({"proxy": 3128}, TypeError),
        ({"proxy": "127.0.0.1:3128", "proxy_script": "file:///x.pac"}, ValueError),
        ({"proxy_user": "alice"}, ValueError),
        ({"proxy": "127.0.0.1:3128", "proxy_password": "パスワード😀"},
         kolvarin.UnencodableTextError),
        ({"datum": 1.5}, TypeError),
    ],
)
def test_arguments_the_library_cannot_take_are_refused_at_once(lib, keywords, error):
    keywords = {"url": "http://127.0.0.1:1/", "library": lib.path, **keywords}
    with pytest.raises(error):
        kolvarin.Client(**keywords)


def test_postal_addresses_asks_again_when_the_count_grew_between_requests(client, lib,
                                                                          monkeypatch):
    real = lib.cdll

    class CountingOneShort:
        """The library, but the count comes back one short, as when an
        address was added between the two requests."""

        def __getattr__(self, name):
            return getattr(real, name)

        @staticmethod
        def NVX_KPWS_CountAddressByZip(environ, param, zip_code, count, info):
            result = real.NVX_KPWS_CountAddressByZip(environ, param, zip_code, count, info)
            count._obj.value -= 1
            return result

    monkeypatch.setattr(lib, "cdll", CountingOneShort())
    assert sorted(a.code for a in client.postal_addresses("460")) == ["23", "23100"]


def test_numbers_are_sent_as_plain_decimals(client, lib):
    bodies = []
    lib.set_trace_handler(lambda kind, text: kind == 5 and bodies.append(text))
    try:
        with pytest.raises(kolvarin.ServiceError):  # the second is off the network
            client.route([(139, 35.5, "a"), (139.70360000001, 1e-5, "b")], points=0)
    finally:
        lib.set_trace_handler(None)
    assert len(bodies) == 1
    for sent in ("<Lon>139</Lon>", "<Lat>35.5</Lat>", "<Lon>139.7036</Lon>",
                 "<Lat>0.00001</Lat>"):
        assert sent in bodies[0]
