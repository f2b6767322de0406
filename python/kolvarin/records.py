"""The records of the C interface as ``ctypes.Structure`` classes.

Each class has the name, the fields and the layout of the C record of
``kolvarin.h``, ``Reserved`` areas included, so arrays of them can be handed
to the library as they are.  Integer fields are Python ``int``; a text field
(a ``char`` array) reads and takes Python ``str``:

- reading gives the text up to its first NUL, decoded from code page 932
  (bytes that are not code page 932 become U+FFFD; :meth:`Record.raw` gives
  the bytes themselves);
- writing encodes it to code page 932 and clears the rest of the field.  A
  character code page 932 cannot carry raises
  :class:`~kolvarin.UnencodableTextError`, a text longer than the library
  copies in (W-1 bytes of a field W bytes wide; 126 bytes of a ``Tag``)
  raises :class:`~kolvarin.TextTooLongError`, a NUL character
  :class:`~kolvarin.TextError`.  ``bytes`` are taken as code page 932
  already, with the same checks.

``Reserved`` areas stay ``bytes`` and are never needed.
"""

from __future__ import annotations

import ctypes
from typing import Any, Dict, List, Type

from ._text import decode, encode

c_char = ctypes.c_char
i16 = ctypes.c_int16
i32 = ctypes.c_int32
f64 = ctypes.c_double

#: The most bytes of a ``Tag`` the library copies in and gives back.
TAG_LIMIT = 126


class Text:
    """A text field: a descriptor over the ``char`` array of a record."""

    def __init__(self, record: str, name: str, offset: int, size: int, limit: int):
        self.record = record
        self.name = name
        self.offset = offset
        self.size = size
        self.limit = limit

    def __repr__(self) -> str:
        return f"<Text {self.record}.{self.name} offset={self.offset} size={self.size}>"

    def _address(self, obj: ctypes.Structure) -> int:
        return ctypes.addressof(obj) + self.offset

    def raw(self, obj: ctypes.Structure) -> bytes:
        return ctypes.string_at(self._address(obj), self.size)

    def __get__(self, obj, owner=None):
        if obj is None:
            return self
        return decode(self.raw(obj))

    def __set__(self, obj, value) -> None:
        data = encode(value, f"{self.record}.{self.name}", self.limit)
        address = self._address(obj)
        ctypes.memset(address, 0, self.size)
        ctypes.memmove(address, data, len(data))


class Record(ctypes.Structure):
    """The base of every record: text fields as ``str``, a readable
    ``repr``, :meth:`to_dict` and :meth:`raw`."""

    def _field_names(self) -> List[str]:
        return [name for name, _ in self._fields_ if not name.startswith("Reserved")]

    def to_dict(self) -> Dict[str, Any]:
        """The fields but ``Reserved`` areas, nested records as dicts."""
        out: Dict[str, Any] = {}
        for name in self._field_names():
            value = getattr(self, name)
            out[name] = value.to_dict() if isinstance(value, Record) else value
        return out

    def raw(self, name: str) -> bytes:
        """The bytes of text field ``name``, its whole width."""
        field = type(self).__dict__.get(name)
        if not isinstance(field, Text):
            raise KeyError(f"{type(self).__name__} has no text field {name!r}")
        return field.raw(self)

    def __repr__(self) -> str:
        parts = ", ".join(f"{k}={v!r}" for k, v in self.to_dict().items())
        return f"{type(self).__name__}({parts})"

    def __eq__(self, other: object) -> bool:
        if type(other) is not type(self):
            return NotImplemented
        return self.to_dict() == other.to_dict()  # type: ignore[attr-defined]

    __hash__ = None  # type: ignore[assignment]


def _record(cls: Type[Record]) -> Type[Record]:
    """Puts a :class:`Text` descriptor over each text field of ``cls``."""
    for name, ctype in cls._fields_:
        if name.startswith("Reserved"):
            continue
        if issubclass(ctype, ctypes.Array) and ctype._type_ is c_char:
            field = getattr(cls, name)
            limit = TAG_LIMIT if name == "Tag" else field.size - 1
            setattr(cls, name, Text(cls.__name__, name, field.offset, field.size, limit))
    return cls


def _tolls() -> list:
    return [("Toll_SS", i32), ("Toll_S", i32), ("Toll_M", i32), ("Toll_L", i32), ("Toll_LL", i32)]


# ---------------------------------------------------------------------------
# Records of the distance service.


@_record
class Environ(Record):
    """The identity of the caller and the endpoint of a service."""

    _fields_ = [
        ("UserID", c_char * 64),
        ("UUID", c_char * 64),
        ("HWUID", c_char * 64),
        ("WSURL", c_char * 256),
        ("Host", c_char * 64),
        ("Port", i32),
        ("Reserved", c_char * 12),
    ]


@_record
class Param(Record):
    """Parameters of the generic distance command."""

    _fields_ = [
        ("Datum", i32),
        ("CoordinateFormat", i32),
        ("CalcKind", i32),
        ("NotUseHiway", i32),
        ("LocsOutput", i32),
        ("PntsOutput", i32),
        ("RnsOutput", i32),
        ("TrdsOutput", i32),
        ("CalcRoute_HighwayOutput", i32),
        ("CalcRoute_TollOutput", i32),
        ("CalcRoute_RouteKind", i32),
        ("Reserved1", c_char * 4),
        ("CalcArea_StartNode", c_char * 32),
        ("CalcArea_StartLon", c_char * 32),
        ("CalcArea_StartLat", c_char * 32),
        ("CalcArea_AreaKind", i32),
        ("CalcArea_Range", i32),
        ("CalcArea_PolygonLevel", i32),
        ("CalcArea_AreaDirection", i32),
        ("Reserved2", c_char * 16),
    ]


@_record
class Loc(Record):
    """One location of the location list, and the carrier of its figures."""

    _fields_ = [
        ("Node", c_char * 32),
        ("Lon", c_char * 32),
        ("Lat", c_char * 32),
        ("Time", i32),
        ("DSec", i32),
        ("Dist", i32),
        ("HighwayTime", i32),
        ("HighwayDSec", i32),
        ("HighwayDist", i32),
        *_tolls(),
        ("Reserved", c_char * 4),
        ("Tag", c_char * 128),
    ]


@_record
class Pnt(Record):
    """One point of a result: a shape point or a polygon point."""

    _fields_ = [("Lon", c_char * 32), ("Lat", c_char * 32)]


@_record
class Rn(Record):
    """One route node of a route result."""

    _fields_ = [
        ("LocFlag", i32),
        ("LinkFlag", i32),
        ("Reserved1", c_char * 8),
        ("NLCode", c_char * 32),
        ("Name", c_char * 64),
        ("Time", i32),
        ("DSec", i32),
        ("Dist", i32),
        ("ICType", i32),
        *_tolls(),
        ("Reserved2", c_char * 12),
        ("Lon", c_char * 32),
        ("Lat", c_char * 32),
    ]


@_record
class Trd(Record):
    """One toll-road section of a route result."""

    _fields_ = [
        ("InRdName", c_char * 64),
        ("InICName", c_char * 64),
        ("OutRdName", c_char * 64),
        ("OutICName", c_char * 64),
        *_tolls(),
        ("Dist", i32),
        ("Reserved", c_char * 8),
    ]


@_record
class NWInfo(Record):
    """Description of a road network; present when ``Folder`` is not empty."""

    _fields_ = [
        ("Folder", c_char * 260),
        ("Reserved1", c_char * 12),
        ("Note", c_char * 256),
        ("IsDetailExist", i32),
        ("IsTollExist", i32),
        ("Reserved2", c_char * 8),
        ("NWID", c_char * 64),
        ("NWID_WithoutSpeed", c_char * 64),
    ]


@_record
class CRParam(Record):
    """Parameters of route and optimised-route calculation."""

    _fields_ = [
        ("Datum", i32),
        ("CoordinateFormat", i32),
        ("CalcKind", i32),
        ("Transport", i32),
        ("PntsOutput", i32),
        ("RnsOutput", i32),
        ("TrdsOutput", i32),
        ("HighwayOutput", i32),
        ("TollOutput", i32),
        ("RouteKind", i32),
        ("Reserved", c_char * 8),
    ]


@_record
class CSLParam(Record):
    """Parameters of straight-line calculation."""

    _fields_ = [("Datum", i32), ("CoordinateFormat", i32)]


@_record
class StartGeoPnt(Record):
    """The start point of the first two generations of area and one-way
    calculations."""

    _fields_ = [
        ("SearchString", c_char * 256),
        ("GeoLevel", i32),
        ("Reserved", c_char * 12),
        ("AddrCode", c_char * 24),
        ("Address", c_char * 40),
        ("RestAddress", c_char * 256),
        ("ZipCode", c_char * 16),
        ("Lon", c_char * 32),
        ("Lat", c_char * 32),
        ("Node", c_char * 32),
    ]


@_record
class StartPnt(Record):
    """The start point of the later generations: coordinates and node."""

    _fields_ = [("Lon", c_char * 32), ("Lat", c_char * 32), ("Node", c_char * 32)]


@_record
class CAParam(Record):
    """Parameters of reachable-area calculation, first generation."""

    _fields_ = [
        ("Datum", i32),
        ("CoordinateFormat", i32),
        ("CalcKind", i32),
        ("NotUseHiway", i32),
        ("PolygonKind", i32),
        ("Reserved1", c_char * 12),
        ("StartGeoPnt", StartGeoPnt),
        ("AreaKind", i32),
        ("AreaRange", i32),
        ("PolygonLevel", i32),
        ("DonutPolygonLevel", i32),
        ("AreaDirection", i32),
        ("Reserved2", c_char * 12),
    ]


@_record
class CA2Param(Record):
    """Parameters of reachable-area calculation, second generation."""

    _fields_ = [
        ("Datum", i32),
        ("CoordinateFormat", i32),
        ("CalcKind", i32),
        ("NotUseHiway", i32),
        ("PolygonKind", i32),
        ("Reserved1", c_char * 12),
        ("StartGeoPnt", StartGeoPnt),
        ("AreaKind", i32),
        ("AreaRange", i32),
        ("PolygonLevel", i32),
        ("DonutPolygonLevel", i32),
        ("AreaDirection", i32),
        ("PolygonDetail", i32),
        ("Reserved2", c_char * 8),
    ]


@_record
class CA3Param(Record):
    """Parameters of reachable-area calculation, third generation."""

    _fields_ = [
        ("Datum", i32),
        ("CoordinateFormat", i32),
        ("CalcKind", i32),
        ("Transport", i32),
        ("PolygonKind", i32),
        ("Reserved1", c_char * 12),
        ("StartPnt", StartPnt),
        ("AreaKind", i32),
        ("AreaRange", i32),
        ("PolygonLevel", i32),
        ("DonutPolygonLevel", i32),
        ("AreaDirection", i32),
        ("PolygonDetail", i32),
        ("Reserved2", c_char * 8),
    ]


@_record
class COWParam(Record):
    """Parameters of one-way calculation, first generation."""

    _fields_ = [
        ("Datum", i32),
        ("CoordinateFormat", i32),
        ("CalcKind", i32),
        ("NotUseHiway", i32),
        ("StartGeoPnt", StartGeoPnt),
        ("AreaKind", i32),
        ("AreaRange", i32),
        ("AreaDirection", i32),
        ("Reserved", c_char * 4),
    ]


@_record
class COW2Param(Record):
    """Parameters of one-way calculation, second generation."""

    _fields_ = [
        ("Datum", i32),
        ("CoordinateFormat", i32),
        ("CalcKind", i32),
        ("NotUseHiway", i32),
        ("StartGeoPnt", StartGeoPnt),
        ("AreaKind", i32),
        ("AreaRange", i32),
        ("AreaDirection", i32),
        ("HighwayOutput", i32),
        ("TollOutput", i32),
        ("Reserved", c_char * 12),
    ]


@_record
class COW3Param(Record):
    """Parameters of one-way calculation, third generation."""

    _fields_ = [
        ("Datum", i32),
        ("CoordinateFormat", i32),
        ("CalcKind", i32),
        ("Transport", i32),
        ("StartPnt", StartPnt),
        ("AreaKind", i32),
        ("AreaRange", i32),
        ("AreaDirection", i32),
        ("HighwayOutput", i32),
        ("TollOutput", i32),
        ("Reserved", c_char * 12),
    ]


@_record
class COW4Param(Record):
    """Parameters of one-way calculation, fourth generation."""

    _fields_ = [
        ("Datum", i32),
        ("CoordinateFormat", i32),
        ("CalcKind", i32),
        ("Transport", i32),
        ("StartPnt", StartPnt),
        ("AreaKind", i32),
        ("AreaRange", i32),
        ("AreaDirection", i32),
        ("HighwayOutput", i32),
        ("TollOutput", i32),
        ("PntsOutput", i32),
        ("RnsOutput", i32),
        ("TrdsOutput", i32),
        ("RouteKind", i32),
        ("Reserved", c_char * 12),
    ]


@_record
class GeoLoc(Record):
    """One geocoded destination of the first two one-way calculations."""

    _fields_ = [
        ("SearchString", c_char * 256),
        ("GeoLevel", i32),
        ("Reserved1", c_char * 12),
        ("AddrCode", c_char * 24),
        ("Address", c_char * 40),
        ("RestAddress", c_char * 256),
        ("ZipCode", c_char * 16),
        ("Node", c_char * 32),
        ("Lon", c_char * 32),
        ("Lat", c_char * 32),
        ("Time", i32),
        ("DSec", i32),
        ("Dist", i32),
        ("HighwayTime", i32),
        ("HighwayDSec", i32),
        ("HighwayDist", i32),
        *_tolls(),
        ("Reserved2", c_char * 4),
        ("Tag", c_char * 128),
    ]


@_record
class UserInformation(Record):
    """Account information of the administration service."""

    _fields_ = [
        ("MemberKind", c_char * 64),
        ("ExpiryDate", c_char * 64),
        ("CalcInterval", i32),
        ("CalcRouteMaxLocs", i32),
        ("CalcOptRouteMaxLocs", i32),
        ("CalcAreaMaxTime", i32),
        ("CalcAreaMaxDist", i32),
        ("CalcAreaMaxLocs", i32),
        ("GeoMaxAddressLevel", i32),
        ("GeoInterval", i32),
        ("GeoEnumInterval", i32),
        ("GeoMaxLocs", i32),
        ("CalcCount", i32),
        ("MaxCalcCount", i32),
        ("GeoCount", i32),
        ("MaxGeoCount", i32),
        ("Reserved", c_char * 8),
        ("Expand_I32_1", i32),
        ("Expand_I32_2", i32),
        ("Expand_I32_3", i32),
        ("Expand_I32_4", i32),
        ("Expand_Str_1", c_char * 64),
        ("Expand_Str_2", c_char * 64),
        ("Expand_Str_3", c_char * 64),
        ("Expand_Str_4", c_char * 64),
    ]


# ---------------------------------------------------------------------------
# Records of the geocoding service.


@_record
class GeoParam(Record):
    """Parameters of the generic geocoding command."""

    _fields_ = [
        ("Datum", i32),
        ("CoordinateFormat", i32),
        ("AddressLevel", i32),
        ("SearchFlag", i32),
        ("SearchEnumString", c_char * 256),
    ]


@_record
class GeoItem(Record):
    """One item of the generic geocoding command."""

    _fields_ = [
        ("SearchString", c_char * 256),
        ("ResultLevel", i16),
        ("UpperLevel", i16),
        ("LowerLevel", i16),
        ("Reserved1", c_char * 2),
        ("ResultCode", c_char * 24),
        ("ResultAddress", c_char * 40),
        ("Reserved2", c_char * 8),
        ("ResultRestAddress", c_char * 256),
        ("ResultKana", c_char * 64),
        ("ResultKataKana", c_char * 64),
        ("ResultZip", c_char * 16),
        ("Lon", c_char * 32),
        ("Lat", c_char * 32),
        ("Tag", c_char * 128),
    ]


@_record
class GeoInfo(Record):
    """The geocoding data set that answered; present when ``Folder`` is not
    empty."""

    _fields_ = [
        ("Folder", c_char * 260),
        ("Reserved", c_char * 12),
        ("Note", c_char * 256),
        ("GeoID", c_char * 64),
    ]


@_record
class AddressSearchParam(Record):
    """Parameters of the address searches."""

    _fields_ = [("Datum", i32), ("CoordinateFormat", i32), ("SearchFlag", i32)]


@_record
class GeoAddressItem(Record):
    """One address of the address hierarchy."""

    _fields_ = [
        ("AddressLevel", i32),
        ("UpperAddressLevel", i32),
        ("LowerAddressLevel", i32),
        ("Reserved1", c_char * 4),
        ("AddressCode", c_char * 24),
        ("Reserved2", c_char * 8),
        ("Address", c_char * 256),
        ("Kana", c_char * 64),
        ("KataKana", c_char * 64),
        ("Zip", c_char * 16),
        ("Lon", c_char * 32),
        ("Lat", c_char * 32),
    ]


@_record
class SearchAddressItem(Record):
    """Item of the search by address text."""

    _fields_ = [
        ("SearchAddress", c_char * 256),
        ("AddressLevel", i32),
        ("Reserved", c_char * 4),
        ("AddressCode", c_char * 24),
        ("AnalyzedAddress", c_char * 256),
        ("RestAddress", c_char * 256),
        ("Lon", c_char * 32),
        ("Lat", c_char * 32),
        ("FullAddress", c_char * 256),
        ("Tag", c_char * 128),
    ]


@_record
class CreateFullAddressByCodeItem(Record):
    """Item of the full-address construction by address code."""

    _fields_ = [
        ("SearchAddressCode", c_char * 24),
        ("AddressLevel", i32),
        ("Reserved1", c_char * 4),
        ("AddressCode", c_char * 24),
        ("Reserved2", c_char * 8),
        ("FullAddress", c_char * 256),
        ("PrefAddress", c_char * 256),
        ("CityAddress", c_char * 256),
        ("StreetAddress", c_char * 256),
        ("BlockAddress", c_char * 256),
        ("HouseAddress", c_char * 256),
        ("OtherAddress", c_char * 256),
        ("Tag", c_char * 128),
    ]


@_record
class SearchAddressCodeItem(Record):
    """Item of the search by address code."""

    _fields_ = [
        ("SearchAddressCode", c_char * 24),
        ("Reserved", c_char * 8),
        ("AddressItem", GeoAddressItem),
        ("Tag", c_char * 128),
    ]


@_record
class GetNearestAddressItem(Record):
    """Item of the nearest-address search."""

    _fields_ = [
        ("SearchLon", c_char * 32),
        ("SearchLat", c_char * 32),
        ("FullAddress", c_char * 128),
        ("Reserved", c_char * 128),
        ("AddressItem", GeoAddressItem),
        ("Distance", f64),
        ("Tag", c_char * 128),
    ]


@_record
class SearchZipItem(Record):
    """Item of the postal-code search."""

    _fields_ = [
        ("SearchZip", c_char * 16),
        ("AddressCode", c_char * 24),
        ("AddressLevel", i32),
        ("Reserved", c_char * 4),
        ("FullAddress", c_char * 256),
        ("Lon", c_char * 32),
        ("Lat", c_char * 32),
        ("Tag", c_char * 128),
    ]


@_record
class ZipItem(Record):
    """One address of a postal code."""

    _fields_ = [
        ("AddressLevel", i32),
        ("Reserved", c_char * 4),
        ("AddressCode", c_char * 24),
        ("FullAddress", c_char * 256),
        ("Zip", c_char * 16),
        ("Lon", c_char * 32),
        ("Lat", c_char * 32),
    ]


# ---------------------------------------------------------------------------
# What a trace handler is handed.


class NVX_TraceEvent(Record):
    """One trace event of an exchange: its kind (an ``NVX_TraceKind``) and
    its UTF-8 text, ``length`` bytes long, alive only while the handler
    runs."""

    _fields_ = [
        ("kind", ctypes.c_int),
        ("text", ctypes.POINTER(c_char)),
        ("length", ctypes.c_size_t),
    ]

    def to_dict(self) -> Dict[str, Any]:
        return {"kind": self.kind, "text": ctypes.string_at(self.text, self.length)}


TraceEvent = NVX_TraceEvent

#: Every record class, by its C name.
RECORDS: Dict[str, Type[Record]] = {
    cls.__name__: cls
    for cls in (
        Environ, Param, Loc, Pnt, Rn, Trd, NWInfo, CRParam, CSLParam, StartGeoPnt, StartPnt,
        CAParam, CA2Param, CA3Param, COWParam, COW2Param, COW3Param, COW4Param, GeoLoc,
        UserInformation, GeoParam, GeoItem, GeoInfo, AddressSearchParam, GeoAddressItem,
        SearchAddressItem, CreateFullAddressByCodeItem, SearchAddressCodeItem,
        GetNearestAddressItem, SearchZipItem, ZipItem, NVX_TraceEvent,
    )
}

__all__ = ["Record", "Text", "TAG_LIMIT", "RECORDS", "TraceEvent", *RECORDS]
