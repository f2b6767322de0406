"""kolvarin: the road-distance and geocoding service from Python, over the C
interface of ``libkolvarin`` with ``ctypes``.

Two layers:

- :class:`Client`, the Pythonic one: routes, optimised routes, straight
  lines, reachable areas, one-to-many distances, address searches and the
  account's information, with results as dataclasses and failures as
  exceptions::

      with kolvarin.Client("https://host/RVWS/Service.asmx", user="me",
                           uuid="...") as client:
          route = client.route([(139.70, 35.69, "Office"), (139.63, 35.45, "Port")])
          for loc in route.locations:
              print(loc.tag, loc.dist, loc.time)

- the records (:mod:`kolvarin.records`, ``ctypes.Structure`` classes laid
  out as in ``kolvarin.h``, text fields as ``str``) and the loaded library
  (:func:`load`: :attr:`Library.cdll` with every function prototyped,
  :attr:`Library.lock`, :meth:`Library.last_error`), for whatever the
  client does not cover.

The library keeps one process-wide state (identities, parameters, lists,
results, proxy and time-out settings, last error) and has no handles; see
:class:`Client` for how clients share it.  Text crosses the interface as
code page 932; the package converts it with Python's ``cp932`` codec.
"""

from . import records
from ._library import LIBRARY_VARIABLE, SONAME, TRACE_KINDS, Library, find_library, load
from .client import Client
from .errors import (
    Error, ErrorCode, LibraryNotFoundError, ServiceError, TextError, TextTooLongError,
    TransportError, UnencodableTextError,
)
from .results import (
    Account, AddressInfo, Area, Destination, Geocoded, Location, NearestAddress, Network,
    OneWay, Point, PostalAddress, Route, RouteNode, TollSection, Tolls,
)

__version__ = "2.6.0"

__all__ = [
    "Account", "AddressInfo", "Area", "Client", "Destination", "Error", "ErrorCode",
    "Geocoded", "LIBRARY_VARIABLE", "Library", "LibraryNotFoundError", "Location",
    "NearestAddress", "Network", "OneWay", "Point", "PostalAddress", "Route", "RouteNode",
    "SONAME", "ServiceError", "TRACE_KINDS", "TextError", "TextTooLongError", "TollSection", "Tolls",
    "TransportError", "UnencodableTextError", "find_library", "load", "records",
]
