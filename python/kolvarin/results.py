"""What the :class:`~kolvarin.Client` gives back: immutable dataclasses made
from the library's records.

Coordinates stay the texts the service wrote (in the format the coordinate
format code names); :attr:`position` gives them as floats when they are
decimal numbers.  Figures are in the units the service reports them in.
"""

from __future__ import annotations

import math
from dataclasses import dataclass, field
from typing import List, NamedTuple, Optional, Tuple

from . import records as R


def _position(lon: str, lat: str) -> Optional[Tuple[float, float]]:
    try:
        x, y = float(lon), float(lat)
    except ValueError:
        return None
    return (x, y) if math.isfinite(x) and math.isfinite(y) else None


class Tolls(NamedTuple):
    """Tolls by vehicle class, SS to LL."""

    ss: int = 0
    s: int = 0
    m: int = 0
    l: int = 0  # noqa: E741 - the vehicle class is called L
    ll: int = 0

    @classmethod
    def of(cls, record) -> "Tolls":
        return cls(record.Toll_SS, record.Toll_S, record.Toll_M, record.Toll_L, record.Toll_LL)

    def __add__(self, other):  # element-wise, not tuple concatenation
        if not isinstance(other, Tolls):
            return NotImplemented
        return Tolls(*(a + b for a, b in zip(self, other)))


class _Positioned:
    lon: str
    lat: str

    @property
    def position(self) -> Optional[Tuple[float, float]]:
        """``(lon, lat)`` as floats, or None when they are not decimal
        numbers (or empty)."""
        return _position(self.lon, self.lat)


@dataclass(frozen=True)
class Location(_Positioned):
    """A location: what a route or one-way calculation is given (``lon``,
    ``lat``, ``tag`` and, if known, the network ``node``) and what it gives
    back, with the figures of the leg that reaches it."""

    lon: str
    lat: str
    tag: str = ""
    node: str = ""
    time: int = 0
    dsec: int = 0
    dist: int = 0
    highway_time: int = 0
    highway_dsec: int = 0
    highway_dist: int = 0
    tolls: Tolls = Tolls()

    @classmethod
    def of(cls, loc: R.Loc) -> "Location":
        return cls(
            lon=loc.Lon, lat=loc.Lat, tag=loc.Tag, node=loc.Node, time=loc.Time, dsec=loc.DSec,
            dist=loc.Dist, highway_time=loc.HighwayTime, highway_dsec=loc.HighwayDSec,
            highway_dist=loc.HighwayDist, tolls=Tolls.of(loc),
        )


@dataclass(frozen=True)
class Point(_Positioned):
    """A shape point of a route, or a polygon point of an area."""

    lon: str
    lat: str

    @classmethod
    def of(cls, pnt: R.Pnt) -> "Point":
        return cls(pnt.Lon, pnt.Lat)


@dataclass(frozen=True)
class RouteNode(_Positioned):
    """A route node: a location, a place passed or an interchange, with the
    figures the service gives for it."""

    loc_flag: int
    link_flag: int
    code: str
    name: str
    time: int
    dsec: int
    dist: int
    ic_type: int
    tolls: Tolls
    lon: str
    lat: str

    @classmethod
    def of(cls, rn: R.Rn) -> "RouteNode":
        return cls(
            loc_flag=rn.LocFlag, link_flag=rn.LinkFlag, code=rn.NLCode, name=rn.Name,
            time=rn.Time, dsec=rn.DSec, dist=rn.Dist, ic_type=rn.ICType, tolls=Tolls.of(rn),
            lon=rn.Lon, lat=rn.Lat,
        )


@dataclass(frozen=True)
class TollSection:
    """A toll-road section: where the route enters and leaves it, its tolls
    and its distance."""

    in_road: str
    in_interchange: str
    out_road: str
    out_interchange: str
    tolls: Tolls
    dist: int

    @classmethod
    def of(cls, trd: R.Trd) -> "TollSection":
        return cls(
            in_road=trd.InRdName, in_interchange=trd.InICName, out_road=trd.OutRdName,
            out_interchange=trd.OutICName, tolls=Tolls.of(trd), dist=trd.Dist,
        )


@dataclass(frozen=True)
class Network:
    """The road network a result was calculated on."""

    folder: str
    note: str
    has_detail: bool
    has_tolls: bool
    nwid: str
    nwid_without_speed: str

    @classmethod
    def of(cls, info: R.NWInfo) -> Optional["Network"]:
        if not info.Folder:
            return None
        return cls(
            folder=info.Folder, note=info.Note, has_detail=bool(info.IsDetailExist),
            has_tolls=bool(info.IsTollExist), nwid=info.NWID,
            nwid_without_speed=info.NWID_WithoutSpeed,
        )


@dataclass(frozen=True)
class Route:
    """A route (or an optimised route, or straight lines): the locations in
    the order travelled, each with the figures of the leg that reaches it,
    the shape points, the route nodes, the toll sections and the network."""

    locations: List[Location]
    points: List[Point] = field(default_factory=list)
    nodes: List[RouteNode] = field(default_factory=list)
    toll_sections: List[TollSection] = field(default_factory=list)
    network: Optional[Network] = None

    @property
    def dist(self) -> int:
        """The sum of the legs' distances."""
        return sum(loc.dist for loc in self.locations)

    @property
    def time(self) -> int:
        """The sum of the legs' times."""
        return sum(loc.time for loc in self.locations)

    @property
    def tolls(self) -> Tolls:
        """The sum of the legs' tolls."""
        total = Tolls()
        for loc in self.locations:
            total = total + loc.tolls
        return total


@dataclass(frozen=True)
class Destination:
    """One destination of a one-way calculation: the location with the
    figures of the way from the start point, and the toll sections of that
    way."""

    location: Location
    toll_sections: List[TollSection] = field(default_factory=list)


@dataclass(frozen=True)
class OneWay:
    """The result of a one-way calculation: the destinations in the order
    given, and the network."""

    destinations: List[Destination]
    network: Optional[Network] = None


@dataclass(frozen=True)
class Area:
    """A reachable area: its outline as polygon points, the network, and the
    polygon detail the service used."""

    points: List[Point]
    network: Optional[Network] = None
    polygon_detail: int = 0


@dataclass(frozen=True)
class Geocoded(_Positioned):
    """The analysis of an address text: the level and code of the address
    found, the part of the text it matched, the rest, the full address and
    its position.  ``found`` is false when no address was found."""

    search: str
    level: int
    code: str
    analyzed: str
    rest: str
    full_address: str
    lon: str
    lat: str

    @property
    def found(self) -> bool:
        return bool(self.code)

    @classmethod
    def of(cls, search: str, item: R.SearchAddressItem) -> "Geocoded":
        return cls(
            search=search, level=item.AddressLevel, code=item.AddressCode,
            analyzed=item.AnalyzedAddress, rest=item.RestAddress,
            full_address=item.FullAddress, lon=item.Lon, lat=item.Lat,
        )


@dataclass(frozen=True)
class AddressInfo(_Positioned):
    """An address of the address hierarchy: its level and the levels above
    and below, code, name, readings, postal code and position."""

    level: int
    upper_level: int
    lower_level: int
    code: str
    address: str
    kana: str
    katakana: str
    zip: str
    lon: str
    lat: str

    @classmethod
    def of(cls, item: R.GeoAddressItem) -> "AddressInfo":
        return cls(
            level=item.AddressLevel, upper_level=item.UpperAddressLevel,
            lower_level=item.LowerAddressLevel, code=item.AddressCode, address=item.Address,
            kana=item.Kana, katakana=item.KataKana, zip=item.Zip, lon=item.Lon, lat=item.Lat,
        )


@dataclass(frozen=True)
class NearestAddress:
    """The address nearest to a position, and its distance from it."""

    full_address: str
    address: AddressInfo
    distance: float

    @classmethod
    def of(cls, item: R.GetNearestAddressItem) -> "NearestAddress":
        return cls(item.FullAddress, AddressInfo.of(item.AddressItem), item.Distance)


@dataclass(frozen=True)
class PostalAddress(_Positioned):
    """An address of a postal code: its level, code, full address, postal
    code and position.  ``found`` is false when the code named none."""

    zip: str
    level: int
    code: str
    full_address: str
    lon: str
    lat: str

    @property
    def found(self) -> bool:
        return bool(self.code)


@dataclass(frozen=True)
class Account:
    """The account information of the administration service."""

    member_kind: str
    expiry_date: str
    calc_interval: int
    calc_route_max_locs: int
    calc_opt_route_max_locs: int
    calc_area_max_time: int
    calc_area_max_dist: int
    calc_area_max_locs: int
    geo_max_address_level: int
    geo_interval: int
    geo_enum_interval: int
    geo_max_locs: int
    calc_count: int
    max_calc_count: int
    geo_count: int
    max_geo_count: int
    expand_i32: Tuple[int, int, int, int]
    expand_str: Tuple[str, str, str, str]

    @classmethod
    def of(cls, info: R.UserInformation) -> "Account":
        return cls(
            member_kind=info.MemberKind, expiry_date=info.ExpiryDate,
            calc_interval=info.CalcInterval, calc_route_max_locs=info.CalcRouteMaxLocs,
            calc_opt_route_max_locs=info.CalcOptRouteMaxLocs,
            calc_area_max_time=info.CalcAreaMaxTime, calc_area_max_dist=info.CalcAreaMaxDist,
            calc_area_max_locs=info.CalcAreaMaxLocs,
            geo_max_address_level=info.GeoMaxAddressLevel, geo_interval=info.GeoInterval,
            geo_enum_interval=info.GeoEnumInterval, geo_max_locs=info.GeoMaxLocs,
            calc_count=info.CalcCount, max_calc_count=info.MaxCalcCount,
            geo_count=info.GeoCount, max_geo_count=info.MaxGeoCount,
            expand_i32=(info.Expand_I32_1, info.Expand_I32_2, info.Expand_I32_3,
                        info.Expand_I32_4),
            expand_str=(info.Expand_Str_1, info.Expand_Str_2, info.Expand_Str_3,
                        info.Expand_Str_4),
        )
