"""The Pythonic layer: :class:`Client`."""

from __future__ import annotations

import ctypes
import math
import numbers
from contextlib import contextmanager
from typing import Iterable, Iterator, List, Optional, Sequence, Tuple, Union
from urllib.parse import urlsplit

from . import records as R
from ._library import Library, load
from ._text import decode, encode
from .errors import ErrorCode, TRANSPORT_CODES
from .results import (
    Account, Area, Destination, Geocoded, Location, NearestAddress, Network,
    OneWay, Point, PostalAddress, Route, RouteNode, TollSection,
)

Coordinate = Union[str, float, int]
LocationLike = Union[Location, Tuple[Coordinate, Coordinate], Tuple[Coordinate, Coordinate, str]]
StartLike = Union[Location, Tuple[Coordinate, Coordinate]]
Seconds = Union[float, int]

INT32_MAX = 2**31 - 1

# Proxy settings: the bits of the library's Setting.
_USE_PROXY, _CHOSEN, _USER_SETTINGS, _DISCOVERY, _SCRIPT = 1, 2, 4, 8, 16
_PROXY_MODES = {
    "direct": 0,
    "system": _USE_PROXY,
    "user": _USE_PROXY | _CHOSEN | _USER_SETTINGS,
    "auto": _USE_PROXY | _CHOSEN | _DISCOVERY,
}


def _coordinate(value: Coordinate, name: str) -> str:
    """A coordinate as the text the library passes on: a ``str`` as it is,
    a number in fixed notation (up to 8 decimals, no trailing zeros)."""
    if isinstance(value, str):
        return value
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise TypeError(f"{name}: expected a number or str, not {type(value).__name__}")
    number = float(value)
    if not math.isfinite(number):
        raise ValueError(f"{name}: {value!r} is not a finite number")
    text = f"{number:.8f}".rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


def _int32(value: int, name: str) -> int:
    if isinstance(value, bool):
        value = int(value)
    if not isinstance(value, numbers.Integral):
        raise TypeError(f"{name}: expected an int, not {type(value).__name__}")
    if not -(2**31) <= int(value) <= INT32_MAX:
        raise ValueError(f"{name}: {value} does not fit in 32 bits")
    return int(value)


def _milliseconds(seconds: Seconds, name: str) -> int:
    if isinstance(seconds, bool) or not isinstance(seconds, numbers.Real):
        raise TypeError(f"{name}: expected seconds as a number, not {type(seconds).__name__}")
    ms = float(seconds) * 1000
    if not math.isfinite(ms) or ms < 0 or round(ms) > INT32_MAX:
        raise ValueError(f"{name}: {seconds!r} is not a time-out from 0 to {INT32_MAX // 1000} s")
    return round(ms)


def _location(item: LocationLike, index: int) -> Location:
    if isinstance(item, Location):
        return item
    if not isinstance(item, (tuple, list)) or not 2 <= len(item) <= 3:
        raise TypeError(
            f"location {index}: expected a Location or (lon, lat[, tag]), not {item!r}")
    tag = item[2] if len(item) == 3 else ""
    return Location(lon=_coordinate(item[0], f"location {index} lon"),
                    lat=_coordinate(item[1], f"location {index} lat"), tag=tag)


def _loc_record(location: Location, index: int) -> R.Loc:
    return R.Loc(
        Node=location.node, Lon=_coordinate(location.lon, f"location {index} lon"),
        Lat=_coordinate(location.lat, f"location {index} lat"), Tag=location.tag,
    )


def _start(start: StartLike) -> R.StartPnt:
    if isinstance(start, Location):
        return R.StartPnt(Lon=_coordinate(start.lon, "start lon"),
                          Lat=_coordinate(start.lat, "start lat"), Node=start.node)
    if not isinstance(start, (tuple, list)) or len(start) != 2:
        raise TypeError(f"start: expected a Location or (lon, lat), not {start!r}")
    return R.StartPnt(Lon=_coordinate(start[0], "start lon"),
                      Lat=_coordinate(start[1], "start lat"))


def _proxy_setting(
    proxy: Union[None, bool, str], script: Optional[str], user: Optional[str],
    password: Optional[str],
) -> Optional[Tuple[int, str, str, str, str, str]]:
    """The arguments of the library's proxy setting for the keyword
    arguments of :class:`Client`, or None to keep the process's."""
    if proxy is None and script is None:
        if user is not None or password is not None:
            raise ValueError("proxy_user and proxy_password need proxy= or proxy_script=")
        return None
    user, password = user or "", password or ""
    if script is not None:
        if proxy not in (None, True):
            raise ValueError("give either proxy= or proxy_script=, not both")
        return (_USE_PROXY | _CHOSEN | _SCRIPT, script, "", "", user, password)
    if proxy is False:
        proxy = "direct"
    if proxy is True:
        proxy = "system"
    if not isinstance(proxy, str):
        raise TypeError(f"proxy: expected str, bool or None, not {type(proxy).__name__}")
    if proxy in _PROXY_MODES:
        return (_PROXY_MODES[proxy], "", "", "", user, password)
    address = proxy.split("://", 1)[1] if "://" in proxy else proxy
    address = address.rstrip("/")
    host, _, port = address.rpartition(":")
    if not host or not port.isdigit() or not 0 < int(port) < 65536 or "/" in address:
        raise ValueError(
            f"proxy: {proxy!r} is neither host:port nor one of {', '.join(_PROXY_MODES)}")
    return (_USE_PROXY | _CHOSEN, "", host, port, user, password)


class Client:
    """A client of the road-distance and geocoding service over
    ``libkolvarin``.

    ``url`` is the endpoint the distance requests are posted to
    (``WSURL``), ``geocode_url`` the geocoding one (the same by default);
    ``user`` and ``uuid`` identify the account.  ``host`` and ``port`` are
    only sent inside the requests; by default they are the URL's.

    Settings, each a keyword argument:

    - ``proxy``: None (the default) keeps the process's proxy settings
      (section ``[PROXY]`` of ``Kolvarin.ini`` beside the library, or what
      an earlier client set); ``"host:port"`` (or ``"http://host:port"``)
      a named proxy; ``"direct"`` or False no proxy; ``"system"`` the
      machine's default configuration; ``"user"`` the user's Internet
      settings; ``"auto"`` automatic discovery.  ``proxy_script`` is the URL
      of a proxy configuration script instead.  ``proxy_user`` and
      ``proxy_password`` go to a proxy that asks for credentials.
    - ``timeout``: seconds for each of the connect, send and receive
      time-outs, or a tuple of the three; 0 is no limit; None keeps the
      process's.  ``total_timeout`` bounds a whole exchange in seconds (0:
      no bound; None keeps the process's).
    - ``keep_alive``: keep the connection from one exchange to the next
      (True) or not (False); ``compression``: ask for compressed answers.
      None keeps the process's.
    - ``datum``, ``coordinate_format`` and ``search_flag``: the service's
      codes, sent with every request.
    - ``library``: the path of ``libkolvarin`` (see
      :func:`kolvarin.find_library` for the search without one).

    The library keeps one process-wide state (identities, parameters,
    lists, proxy and time-out settings, last error); there are no handles.
    A client therefore sets its identity, proxy and time-outs, then its
    parameters and list, calls the operation and reads the results, all
    under the library's :attr:`Library.lock`, so that clients in several
    threads never interleave such a sequence.  Settings a client leaves at
    None are whatever the process has at the time of the call.

    Every failure the library reports is raised as a :class:`kolvarin.Error`
    (:class:`kolvarin.TransportError` when the exchange failed,
    :class:`kolvarin.ServiceError` when the service answered with a result
    other than success); a text code page 932 cannot carry, or too long for
    its field, raises a :class:`kolvarin.TextError` before anything is
    sent.  A client is a context manager; :meth:`close` empties the
    library's lists and makes further calls raise ValueError.
    """

    def __init__(
        self,
        url: str,
        user: str = "",
        uuid: str = "",
        *,
        geocode_url: Optional[str] = None,
        host: Optional[str] = None,
        port: Optional[int] = None,
        proxy: Union[None, bool, str] = None,
        proxy_script: Optional[str] = None,
        proxy_user: Optional[str] = None,
        proxy_password: Optional[str] = None,
        timeout: Union[None, Seconds, Tuple[Seconds, Seconds, Seconds]] = None,
        total_timeout: Optional[Seconds] = None,
        keep_alive: Optional[bool] = None,
        compression: Optional[bool] = None,
        datum: int = 0,
        coordinate_format: int = 0,
        search_flag: int = 0,
        library: Optional[str] = None,
    ):
        self._environ = self._identity(url, user, uuid, host, port)
        self._geo_environ = self._identity(geocode_url or url, user, uuid, host, port)
        setting = _proxy_setting(proxy, proxy_script, proxy_user, proxy_password)
        self._proxy: Optional[Tuple[int, bytes, bytes, bytes, bytes, bytes]] = None
        if setting is not None:  # what code page 932 cannot carry is refused now
            names = ("proxy_script", "proxy", "proxy", "proxy_user", "proxy_password")
            self._proxy = (setting[0], *(encode(text, name)  # type: ignore[assignment]
                                         for text, name in zip(setting[1:], names)))
        if timeout is None:
            self._timeouts: Optional[Tuple[int, int, int]] = None
        elif isinstance(timeout, (tuple, list)):
            if len(timeout) != 3:
                raise ValueError("timeout: give one number or (connect, send, receive)")
            self._timeouts = tuple(  # type: ignore[assignment]
                _milliseconds(t, f"timeout[{i}]") for i, t in enumerate(timeout))
        else:
            self._timeouts = (_milliseconds(timeout, "timeout"),) * 3
        self._total_timeout = (None if total_timeout is None
                               else _milliseconds(total_timeout, "total_timeout"))
        self._switches = [(function, int(bool(on))) for function, on in (
            ("NVX_RVWS_SetKeepAlive", keep_alive), ("NVX_RVWS_SetCompression", compression),
        ) if on is not None]
        self._datum = _int32(datum, "datum")
        self._coordinate_format = _int32(coordinate_format, "coordinate_format")
        self._search_flag = _int32(search_flag, "search_flag")
        self.library: Library = load(library)
        self._closed = False

    @staticmethod
    def _identity(url: str, user: str, uuid: str, host: Optional[str],
                  port: Optional[int]) -> R.Environ:
        if not isinstance(url, str) or not url:
            raise ValueError("url: the endpoint's http or https URL is needed")
        parts = urlsplit(url)
        if host is None:
            host = parts.hostname or ""
        if port is None:
            try:
                port = parts.port or {"http": 80, "https": 443}.get(parts.scheme, 0)
            except ValueError:
                port = 0
        return R.Environ(UserID=user, UUID=uuid, WSURL=url, Host=host,
                         Port=_int32(port, "port"))

    def __repr__(self) -> str:
        state = "closed" if self._closed else "open"
        return f"<kolvarin.Client {self._environ.WSURL!r} {state}>"

    # -- lifetime ----------------------------------------------------------

    def __enter__(self) -> "Client":
        self._ensure_open()
        return self

    def __exit__(self, *exc_info) -> None:
        self.close()

    def close(self) -> None:
        """Empties the library's location, destination and item lists and
        makes further calls raise ValueError.  Closing twice is harmless."""
        if self._closed:
            return
        with self.library.lock:
            c = self.library.cdll
            c.NVX_RVWS_ClearLocs()
            c.NVX_RVWS_ClearGeoLocs()
            c.NVX_RVWS_ClearGeoItems()
            self._closed = True

    @property
    def closed(self) -> bool:
        return self._closed

    @property
    def version(self) -> int:
        """The library's version: major * 1000 + minor * 100 + patch."""
        return self.library.version

    def _ensure_open(self) -> None:
        if self._closed:
            raise ValueError("operation on a closed kolvarin.Client")

    @contextmanager
    def _session(self) -> Iterator[ctypes.CDLL]:
        """The library, locked, with this client's identity, proxy and
        time-outs in place."""
        self._ensure_open()
        with self.library.lock:
            c = self.library.cdll
            if not c.NVX_RVWS_SetEnviron(self._environ):
                raise self.library.error()
            if not c.NVX_RVWS_SetGeoEnviron(self._geo_environ):
                raise self.library.error()
            if self._proxy is not None:
                c.NVX_RVWS_SetProxyInfoA(*self._proxy)
            if self._timeouts is not None:
                c.NVX_RVWS_SetTimeout(*self._timeouts)
            if self._total_timeout is not None:
                c.NVX_RVWS_SetTotalTimeout(self._total_timeout)
            for function, on in self._switches:
                getattr(c, function)(on)
            yield c

    # -- reading the library's lists ----------------------------------------

    def _read_list(self, count_function: str, get_function: str, record: type) -> list:
        c = self.library.cdll
        count = getattr(c, count_function)()
        if count <= 0:
            return []
        array = (record * count)()
        if not getattr(c, get_function)(array):
            raise self.library.error()
        return list(array)

    def _read_network(self) -> Optional[Network]:
        info = R.NWInfo()
        if not self.library.cdll.NVX_RVWS_GetNWInfo(info):
            return None  # the result named no network
        return Network.of(info)

    def _check_calculation(self, result: int, sent: int) -> None:
        """Raises for what a calculation returned: 0 is success unless
        nothing was sent (the list was empty, and the library then set its
        empty-list code); -1 a failed exchange or reading; any other number
        the service's result."""
        if result == 0 and sent > 0:
            return
        raise self.library.error(result=result if result > 0 else None)

    def _set_locs(self, locs: Sequence[R.Loc]) -> None:
        c = self.library.cdll
        if not locs:
            c.NVX_RVWS_ClearLocs()
            return
        array = (R.Loc * len(locs))(*locs)
        if not c.NVX_RVWS_SetLocs(array, len(locs)):
            raise self.library.error()

    # -- distance calculations ---------------------------------------------

    def _route(self, function: str, locations: Iterable[LocationLike], points: int,
               nodes: bool, toll_sections: bool, highway: bool, tolls: bool, transport: int,
               route_kind: int, calc_kind: int) -> Route:
        locs = [_loc_record(_location(item, i), i) for i, item in enumerate(locations)]
        param = R.CRParam(
            Datum=self._datum, CoordinateFormat=self._coordinate_format,
            CalcKind=_int32(calc_kind, "calc_kind"), Transport=_int32(transport, "transport"),
            PntsOutput=_int32(points, "points"), RnsOutput=int(bool(nodes)),
            TrdsOutput=int(bool(toll_sections)), HighwayOutput=int(bool(highway)),
            TollOutput=int(bool(tolls)), RouteKind=_int32(route_kind, "route_kind"),
        )
        with self._session() as c:
            if not c.NVX_RVWS_SetCRParam(param):
                raise self.library.error()
            self._set_locs(locs)
            self._check_calculation(getattr(c, function)(), len(locs))
            return Route(
                locations=[Location.of(r) for r in
                           self._read_list("NVX_RVWS_GetLocsCount", "NVX_RVWS_GetLocs", R.Loc)],
                points=[Point.of(r) for r in
                        self._read_list("NVX_RVWS_GetPntsCount", "NVX_RVWS_GetPnts", R.Pnt)],
                nodes=[RouteNode.of(r) for r in
                       self._read_list("NVX_RVWS_GetRnsCount", "NVX_RVWS_GetRns", R.Rn)],
                toll_sections=[TollSection.of(r) for r in
                               self._read_list("NVX_RVWS_GetTrdsCount", "NVX_RVWS_GetTrds",
                                               R.Trd)],
                network=self._read_network(),
            )

    def route(self, locations: Iterable[LocationLike], *, points: int = 1, nodes: bool = True,
              toll_sections: bool = True, highway: bool = True, tolls: bool = True,
              transport: int = 0, route_kind: int = 0, calc_kind: int = 0) -> Route:
        """The route through ``locations`` in the order given.

        Each location is a :class:`Location` or a tuple ``(lon, lat)`` or
        ``(lon, lat, tag)``; coordinates are numbers or texts.  ``points``
        asks for shape points (the service's PntsOutput: 0 none),
        ``nodes``, ``toll_sections``, ``highway`` and ``tolls`` for route
        nodes, toll sections, highway figures and tolls; ``transport``,
        ``route_kind`` and ``calc_kind`` are the service's codes.  An empty
        list raises :class:`kolvarin.Error` with the code
        ``CALC_ROUTE_EMPTY``.
        """
        return self._route("NVX_RVWS_CalcRoute", locations, points, nodes, toll_sections,
                           highway, tolls, transport, route_kind, calc_kind)

    def opt_route(self, locations: Iterable[LocationLike], *, points: int = 1,
                  nodes: bool = True, toll_sections: bool = True, highway: bool = True,
                  tolls: bool = True, transport: int = 0, route_kind: int = 0,
                  calc_kind: int = 0) -> Route:
        """The optimised route through ``locations``: as :meth:`route`, with
        the locations in the order the service chose."""
        return self._route("NVX_RVWS_CalcOptRoute", locations, points, nodes, toll_sections,
                           highway, tolls, transport, route_kind, calc_kind)

    def straight_line(self, locations: Iterable[LocationLike]) -> Route:
        """The straight lines through ``locations``: each location with the
        figures of the line that reaches it, and the points.  The result has
        no route nodes or toll sections."""
        locs = [_loc_record(_location(item, i), i) for i, item in enumerate(locations)]
        param = R.CSLParam(Datum=self._datum, CoordinateFormat=self._coordinate_format)
        with self._session() as c:
            if not c.NVX_RVWS_SetCSLParam(param):
                raise self.library.error()
            self._set_locs(locs)
            self._check_calculation(c.NVX_RVWS_CalcStraightLine(), len(locs))
            return Route(
                locations=[Location.of(r) for r in
                           self._read_list("NVX_RVWS_GetLocsCount", "NVX_RVWS_GetLocs", R.Loc)],
                points=[Point.of(r) for r in
                        self._read_list("NVX_RVWS_GetPntsCount", "NVX_RVWS_GetPnts", R.Pnt)],
                network=self._read_network(),
            )

    def one_way(self, start: StartLike, destinations: Iterable[LocationLike], *,
                area_kind: int = 0, area_range: int = 0, area_direction: int = 0,
                transport: int = 0, highway: bool = True, tolls: bool = True,
                toll_sections: bool = True, route_kind: int = 0,
                calc_kind: int = 0) -> OneWay:
        """The figures from ``start`` (a :class:`Location` or ``(lon,
        lat)``) to each of ``destinations`` (as the locations of
        :meth:`route`), with the toll sections of each way.  ``area_kind``,
        ``area_range`` and ``area_direction`` limit the search as the
        service defines them; the others are as for :meth:`route`.  No
        destination raises :class:`kolvarin.Error` with the code
        ``CALC_ONE_WAY4_EMPTY``."""
        start_pnt = _start(start)
        locs = [_loc_record(_location(item, i), i) for i, item in enumerate(destinations)]
        param = R.COW4Param(
            Datum=self._datum, CoordinateFormat=self._coordinate_format,
            CalcKind=_int32(calc_kind, "calc_kind"), Transport=_int32(transport, "transport"),
            StartPnt=start_pnt, AreaKind=_int32(area_kind, "area_kind"),
            AreaRange=_int32(area_range, "area_range"),
            AreaDirection=_int32(area_direction, "area_direction"),
            HighwayOutput=int(bool(highway)), TollOutput=int(bool(tolls)),
            TrdsOutput=int(bool(toll_sections)), RouteKind=_int32(route_kind, "route_kind"),
        )
        with self._session() as c:
            if not c.NVX_RVWS_SetCOW4Param(param):
                raise self.library.error()
            self._set_locs(locs)
            self._check_calculation(c.NVX_RVWS_CalcOneWay4(), len(locs))
            reached = self._read_list("NVX_RVWS_GetLocsCount", "NVX_RVWS_GetLocs", R.Loc)
            result = []
            for i, loc in enumerate(reached):
                sections = []
                trd = R.Trd()
                while c.NVX_RVWS_GetCOW4Trd(trd, i, len(sections)):
                    sections.append(TollSection.of(trd))
                result.append(Destination(Location.of(loc), sections))
            return OneWay(result, self._read_network())

    def area(self, start: StartLike, area_range: int, *, area_kind: int = 0,
             transport: int = 0, polygon_kind: int = 0, polygon_level: int = 0,
             donut_polygon_level: int = 0, area_direction: int = 0, polygon_detail: int = 1,
             calc_kind: int = 0) -> Area:
        """The area reachable from ``start`` (a :class:`Location` or ``(lon,
        lat)``) within ``area_range`` (of the kind ``area_kind`` names, as
        the service defines it), as polygon points.  The other arguments are
        the service's codes; the result carries the polygon detail the
        service used."""
        param = R.CA3Param(
            Datum=self._datum, CoordinateFormat=self._coordinate_format,
            CalcKind=_int32(calc_kind, "calc_kind"), Transport=_int32(transport, "transport"),
            PolygonKind=_int32(polygon_kind, "polygon_kind"), StartPnt=_start(start),
            AreaKind=_int32(area_kind, "area_kind"), AreaRange=_int32(area_range, "area_range"),
            PolygonLevel=_int32(polygon_level, "polygon_level"),
            DonutPolygonLevel=_int32(donut_polygon_level, "donut_polygon_level"),
            AreaDirection=_int32(area_direction, "area_direction"),
            PolygonDetail=_int32(polygon_detail, "polygon_detail"),
        )
        with self._session() as c:
            if not c.NVX_RVWS_SetCA3Param(param):
                raise self.library.error()
            result = c.NVX_RVWS_CalcArea3()
            if result != 0:
                raise self.library.error(result=result if result > 0 else None)
            used = R.CA3Param()
            if not c.NVX_RVWS_GetCA3Param(used):
                raise self.library.error()
            return Area(
                points=[Point.of(r) for r in
                        self._read_list("NVX_RVWS_GetPntsCount", "NVX_RVWS_GetPnts", R.Pnt)],
                network=self._read_network(),
                polygon_detail=used.PolygonDetail,
            )

    # -- administration ------------------------------------------------------

    def account(self) -> Account:
        """The account's information."""
        info = R.UserInformation()
        with self._session() as c:
            if not c.NVX_RVWS_GetUserInformation(info):
                raise self.library.error()
        return Account.of(info)

    def message(self, number: int, service: str = "distance") -> str:
        """Service message ``number`` of the ``"distance"`` or
        ``"geocoding"`` service."""
        function = {"distance": "NVX_RVWS_GetRVWSMessage",
                    "geocoding": "NVX_KPWS_GetKPWSMessage"}.get(service)
        if function is None:
            raise ValueError(f"service: {service!r} is neither 'distance' nor 'geocoding'")
        buffer = ctypes.create_string_buffer(512)
        with self._session() as c:
            if not getattr(c, function)(_int32(number, "number"), buffer):
                raise self.library.error()
        return decode(buffer.raw)

    # -- address searches ----------------------------------------------------

    def _search_param(self) -> R.AddressSearchParam:
        return R.AddressSearchParam(Datum=self._datum, CoordinateFormat=self._coordinate_format,
                                    SearchFlag=self._search_flag)

    def _check_search(self, result: int, *failures: int) -> None:
        """Raises for what an address search returned: 0 is success; a
        failed exchange returns its code, a failed search -1 (the Enum
        searches their failure code), anything else is the service's
        result."""
        if result == 0:
            return
        if result == -1 or result in failures or result in TRANSPORT_CODES:
            raise self.library.error()
        raise self.library.error(result=result)

    def geocode(self, text: str, *, level: int = 0) -> Geocoded:
        """The address that ``text`` names, analysed down to address level
        ``level`` (the service's level code).  An address the service does
        not know gives a result whose ``found`` is false."""
        return self.geocode_all([text], level=level)[0]

    def geocode_all(self, texts: Iterable[str], *, level: int = 0) -> List[Geocoded]:
        """:meth:`geocode` for several texts in one request, in order."""
        texts = list(texts)
        self._ensure_open()
        if not texts:
            return []
        items = (R.SearchAddressItem * len(texts))()
        for item, text in zip(items, texts):
            item.SearchAddress = text
            item.AddressLevel = _int32(level, "level")
        param, info = self._search_param(), R.GeoInfo()
        with self._session() as c:
            self._check_search(
                c.NVX_KPWS_SearchAddress(self._geo_environ, param, _int32(level, "level"),
                                         len(texts), items, info),
                ErrorCode.SEARCH_ADDRESS)
        return [Geocoded.of(text, item) for text, item in zip(texts, items)]

    def reverse(self, lon: Coordinate, lat: Coordinate, *, distance: float = 0.0
                ) -> NearestAddress:
        """The address nearest to ``(lon, lat)``, and its distance.
        ``distance`` is sent with the request as the service defines it."""
        item = R.GetNearestAddressItem(SearchLon=_coordinate(lon, "lon"),
                                       SearchLat=_coordinate(lat, "lat"),
                                       Distance=float(distance))
        param, info = self._search_param(), R.GeoInfo()
        with self._session() as c:
            self._check_search(c.NVX_KPWS_GetNearestAddress(self._geo_environ, param, 1, item,
                                                            info),
                               ErrorCode.NEAREST_ADDRESS)
        return NearestAddress.of(item)

    def postal(self, code: str, *, level: int = 0) -> PostalAddress:
        """The address of postal code ``code``; ``found`` is false when the
        service knows none."""
        item = R.SearchZipItem(SearchZip=code, AddressLevel=_int32(level, "level"))
        param, info = self._search_param(), R.GeoInfo()
        with self._session() as c:
            self._check_search(c.NVX_KPWS_SearchZip(self._geo_environ, param, 1, item, info),
                               ErrorCode.SEARCH_ZIP)
        return PostalAddress(zip=code, level=item.AddressLevel, code=item.AddressCode,
                             full_address=item.FullAddress, lon=item.Lon, lat=item.Lat)

    def postal_addresses(self, code: str) -> List[PostalAddress]:
        """Every address of postal code ``code`` (or of the codes it
        begins, as the service reads it)."""
        zip_code = encode(code, "code")
        param, info = self._search_param(), R.GeoInfo()
        count = ctypes.c_int(0)
        with self._session() as c:
            self._check_search(
                c.NVX_KPWS_CountAddressByZip(self._geo_environ, param, zip_code,
                                             ctypes.byref(count), info),
                ErrorCode.COUNT_ADDRESS_BY_ZIP)
            # The count may change between the two requests: the Enum search
            # then fails with its capacity code and gives the number needed.
            for _ in range(3):
                if count.value <= 0:
                    return []
                items = (R.ZipItem * count.value)()
                result = c.NVX_KPWS_EnumAddressByZip(self._geo_environ, param, zip_code,
                                                     len(items), items, ctypes.byref(count),
                                                     info)
                if result != ErrorCode.ENUM_ADDRESS_BY_ZIP_CAPACITY:
                    break
            self._check_search(result, ErrorCode.ENUM_ADDRESS_BY_ZIP,
                               ErrorCode.ENUM_ADDRESS_BY_ZIP_CAPACITY)
        return [PostalAddress(zip=z.Zip, level=z.AddressLevel, code=z.AddressCode,
                              full_address=z.FullAddress, lon=z.Lon, lat=z.Lat)
                for z in items[:count.value]]


__all__ = ["Client", "Location"]
