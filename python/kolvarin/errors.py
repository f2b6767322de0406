"""The exceptions of the package and the library's failure codes.

Every failure the library reports is raised as :class:`Error` (or one of its
subclasses) carrying the library's code and its Japanese message as ``str``.
Text the binding cannot hand to the library is refused before any call with
a :class:`TextError`, which is a :class:`ValueError`.
"""

from __future__ import annotations

import enum
import re
from typing import Optional


class ErrorCode(enum.IntEnum):
    """The failure codes of the library, as ``kolvarin.h`` names them
    (without the ``NVX_ERR_`` prefix).

    4371 and 4372 each name two failures (the straight-line and the
    fourth-generation one-way parameter records): ``GET_COW4_PARAM`` and
    ``SET_COW4_PARAM`` are aliases of ``GET_CSL_PARAM`` and ``SET_CSL_PARAM``.
    """

    # Server discovery, account information and service messages.
    USABLE_NWINFOS_COUNT = 1051
    USABLE_NWINFO = 1061
    USABLE_RV_SERVER = 1071
    USABLE_GEO_SERVER = 2001
    USER_INFORMATION = 3001
    RVWS_MESSAGE = 4501
    KPWS_MESSAGE = 4502
    # The generic commands.
    INVOKE = 1111
    GEO_INVOKE = 2111
    # Distance identity, parameters, locations and result lists.
    GET_ENVIRON = 1201
    SET_ENVIRON = 1202
    GET_PARAM = 1311
    SET_PARAM = 1312
    GET_LOCS = 1401
    SET_LOCS = 1402
    GET_LOC = 1411
    NO_LOC = 1412
    LOC_INDEX = 1413
    ADD_LOC = 1421
    GET_PNTS = 1501
    GET_PNT = 1511
    NO_PNT = 1512
    PNT_INDEX = 1513
    GET_RNS = 1601
    GET_RN = 1611
    NO_RN = 1612
    RN_INDEX = 1613
    GET_TRDS = 1701
    GET_TRD = 1711
    NO_TRD = 1712
    TRD_INDEX = 1713
    GET_NWINFO = 1801
    NO_NWINFO = 1811
    # Location files.
    LOCS_SAVE_CANCELLED = 1901
    LOCS_SAVE_OPEN = 1902
    LOCS_SAVE_WRITE = 1903
    LOC_SAVE_CANCELLED = 1911
    LOC_SAVE_OPEN = 1912
    LOC_SAVE_WRITE = 1913
    LOC_LOAD_MISSING = 1921
    LOC_LOAD_OPEN = 1922
    LOC_LOAD_READ = 1923
    LOC_LOAD_COLUMNS = 1924
    # Geocoding identity, parameters, items and data set.
    GET_GEO_ENVIRON = 2201
    SET_GEO_ENVIRON = 2202
    GET_GEO_PARAM = 2301
    SET_GEO_PARAM = 2302
    GET_GEO_ITEMS = 2401
    GET_GEO_ITEM = 2411
    NO_GEO_ITEM = 2412
    ADD_GEO_ITEM = 2421
    GET_GEO_INFO = 2901
    NO_GEO_INFO = 2911
    # Address searches.
    SEARCH_ADDRESS = 2500
    SEARCH_ADDRESS_CODE = 2501
    CREATE_FULL_ADDRESS = 2502
    COUNT_LOWER_ADDRESS = 2503
    ENUM_LOWER_ADDRESS = 2504
    ENUM_LOWER_ADDRESS_CAPACITY = 2505
    NEAREST_ADDRESS = 2506
    SEARCH_ZIP = 2507
    COUNT_ADDRESS_BY_ZIP = 2508
    ENUM_ADDRESS_BY_ZIP = 2509
    ENUM_ADDRESS_BY_ZIP_CAPACITY = 2510
    # Calculations.
    CALC_AREA = 4001
    CALC_AREA2 = 4011
    CALC_AREA3 = 4021
    CALC_ONE_WAY = 4101
    CALC_ONE_WAY_EMPTY = 4102
    CALC_ONE_WAY2 = 4111
    CALC_ONE_WAY2_EMPTY = 4112
    CALC_ONE_WAY3 = 4121
    CALC_ONE_WAY3_EMPTY = 4122
    CALC_ONE_WAY4 = 4131
    CALC_ONE_WAY4_EMPTY = 4132
    CALC_ROUTE = 4201
    CALC_ROUTE_EMPTY = 4202
    CALC_OPT_ROUTE = 4211
    CALC_OPT_ROUTE_EMPTY = 4212
    CALC_STRAIGHT_LINE = 4221
    CALC_STRAIGHT_LINE_EMPTY = 4222
    # Parameter records of the calculations.
    GET_CA_PARAM = 4301
    SET_CA_PARAM = 4302
    GET_COW_PARAM = 4311
    SET_COW_PARAM = 4312
    GET_CA2_PARAM = 4321
    SET_CA2_PARAM = 4322
    GET_COW2_PARAM = 4331
    SET_COW2_PARAM = 4332
    GET_CA3_PARAM = 4341
    SET_CA3_PARAM = 4342
    GET_COW3_PARAM = 4351
    SET_COW3_PARAM = 4352
    GET_CR_PARAM = 4361
    SET_CR_PARAM = 4362
    GET_CSL_PARAM = 4371
    SET_CSL_PARAM = 4372
    GET_COW4_PARAM = 4371
    SET_COW4_PARAM = 4372
    # Geocoded destinations of the one-way calculations.
    GET_GEO_LOCS = 4401
    SET_GEO_LOCS = 4402
    GET_GEO_LOC = 4411
    NO_GEO_LOC = 4412
    GEO_LOC_INDEX = 4413
    ADD_GEO_LOC = 4421
    # The exchange with a service.
    BAD_URL = 5000
    SESSION = 5001
    CONNECTION = 5002
    REQUEST = 5003
    NO_ENVELOPE = 5004
    NO_RESPONSE = 5006
    STATUS_UNREADABLE = 5007
    BROKEN_BODY = 5008
    SEND_DIRECT = 5010
    SEND_USER = 5011
    SEND_USER_DETECT = 5012
    SEND_USER_SCRIPT = 5013
    SEND_USER_PROXY = 5014
    SEND_USER_DETECT_SCRIPT = 5015
    SEND_USER_DETECT_PROXY = 5016
    SEND_USER_SCRIPT_PROXY = 5017
    SEND_USER_DETECT_SCRIPT_PROXY = 5018
    SEND_DISCOVERY = 5019
    SEND_SCRIPT = 5020
    SEND_NAMED_PROXY = 5021
    SEND_DEFAULT_PROXY = 5022
    DEFAULT_PROXY = 5100
    DISCOVERY = 5101
    SCRIPT = 5102
    NAMED_PROXY = 5103
    STATUS_DIRECT = 5200
    STATUS_USER_DETECT = 5202
    STATUS_USER_SCRIPT = 5203
    STATUS_USER_PROXY = 5204
    STATUS_USER_DETECT_SCRIPT = 5205
    STATUS_USER_DETECT_PROXY = 5206
    STATUS_USER_SCRIPT_PROXY = 5207
    STATUS_USER_DETECT_SCRIPT_PROXY = 5208
    STATUS_DISCOVERY = 5209
    STATUS_SCRIPT = 5210
    STATUS_NAMED_PROXY = 5211
    STATUS_DEFAULT_PROXY = 5212
    # A trace or progress handler called the library during an exchange.
    CALLED_FROM_HANDLER = 4900


#: The codes of a failed exchange with a service.
TRANSPORT_CODES = range(5000, 5213)

_TRAILING_NUMBER = re.compile(r"(\d+)\s*$")


class Error(Exception):
    """A failure the library reported.

    ``code`` is the library's failure code (an :class:`ErrorCode` when the
    number is one of the header's, else a plain ``int``) and ``message``
    its Japanese message, decoded from code page 932.
    """

    def __init__(self, code: int, message: str):
        try:
            code = ErrorCode(code)
        except ValueError:
            pass
        super().__init__(code, message)
        self.code = code
        self.message = message

    @property
    def name(self) -> Optional[str]:
        """The header's name of the code (``"CALC_ROUTE_EMPTY"``), or None."""
        return self.code.name if isinstance(self.code, ErrorCode) else None

    def __str__(self) -> str:
        label = f"{int(self.code)} {self.name}" if self.name else str(int(self.code))
        return f"[{label}] {self.message}"


class TransportError(Error):
    """The exchange with the service failed (codes 5000 to 5212): no
    connection, no answer, a time-out, an HTTP status other than 200 or a
    proxy that could not be used.

    ``status`` is the HTTP status or the network error number (12002 a
    time-out, 12029 no connection, ...) that ends the message, or None when
    the message carries none.
    """

    @property
    def status(self) -> Optional[int]:
        match = _TRAILING_NUMBER.search(self.message)
        return int(match.group(1)) if match else None


class ServiceError(Error):
    """The service answered with a result other than success.

    ``result`` is the service's own result number (what the library's call
    returned); ``code`` and ``message`` are the operation's failure.
    """

    def __init__(self, code: int, message: str, result: int):
        super().__init__(code, message)
        self.args = (self.code, message, result)
        self.result = result

    def __str__(self) -> str:
        return f"{super().__str__()} (result {self.result})"


def error_for(code: int, message: str, result: Optional[int] = None) -> Error:
    """The exception for a failure: a :class:`TransportError` for the codes
    of a failed exchange, a :class:`ServiceError` when the service's result
    is given, else an :class:`Error`."""
    if code in TRANSPORT_CODES:
        return TransportError(code, message)
    if result is not None:
        return ServiceError(code, message, result)
    return Error(code, message)


class TextError(ValueError):
    """A text that cannot be written into a field of a record or passed as
    an argument: it holds a NUL character, a character that code page 932
    cannot carry (:class:`UnencodableTextError`), or more bytes than the
    field holds (:class:`TextTooLongError`).  Nothing was sent.

    ``field`` names the field or argument (``"Loc.Tag"``), ``text`` is the
    text refused.
    """

    def __init__(self, field: str, text: str, reason: str):
        super().__init__(f"{field}: {reason}")
        self.field = field
        self.text = text


class UnencodableTextError(TextError):
    """A character that code page 932 cannot carry.  ``character`` is the
    first such character and ``position`` its index in ``text``."""

    def __init__(self, field: str, text: str, position: int):
        self.character = text[position]
        self.position = position
        super().__init__(
            field,
            text,
            f"the character {self.character!r} (U+{ord(self.character):04X}) at position "
            f"{position} cannot be written in code page 932",
        )


class TextTooLongError(TextError):
    """A text longer than its field: ``size`` bytes in code page 932 where
    the field holds at most ``limit``."""

    def __init__(self, field: str, text: str, size: int, limit: int):
        self.size = size
        self.limit = limit
        super().__init__(
            field,
            text,
            f"the text is {size} bytes in code page 932; the field holds at most {limit}",
        )


class LibraryNotFoundError(OSError):
    """``libkolvarin`` could not be found or loaded."""
