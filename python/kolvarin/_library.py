"""Finding and loading ``libkolvarin``, and the prototypes of its functions.

The library keeps one process-wide state from load to unload: two
identities, the parameter records, the location and result lists, the proxy
and time-out settings and the last error.  There are no handles; every
:class:`Library` object for the same file shares that one state, and so does
every :class:`~kolvarin.Client` made over it.  :attr:`Library.lock` is the
lock that keeps a sequence of calls (set the parameters, fill the list,
calculate, read the results) from being interleaved with another thread's.
"""

from __future__ import annotations

import ctypes
import ctypes.util
import os
import threading
from typing import Callable, Dict, List, Optional, Tuple

from . import records as R
from ._text import decode
from .errors import Error, LibraryNotFoundError, error_for

#: The environment variable naming the library file to load.
LIBRARY_VARIABLE = "KOLVARIN_LIBRARY"
#: The file name of the library's current interface.
SONAME = "libkolvarin.so.2"

#: A message-box handler: ``(text, caption, buttons, context) -> int``.
MessageBoxHandler = ctypes.CFUNCTYPE(
    ctypes.c_int, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int, ctypes.c_void_p
)

#: A trace handler: ``(const NVX_TraceEvent *event, void *context)``.
TraceHandler = ctypes.CFUNCTYPE(None, ctypes.POINTER(R.NVX_TraceEvent), ctypes.c_void_p)
#: A progress handler: ``(sent, toSend, received, expected, context) -> int``.
ProgressHandler = ctypes.CFUNCTYPE(
    ctypes.c_int, ctypes.c_longlong, ctypes.c_longlong, ctypes.c_longlong, ctypes.c_longlong,
    ctypes.c_void_p,
)

#: The kinds of trace events, as ``NVX_TraceKind`` numbers them.
TRACE_KINDS = {
    1: "call", 2: "proxy", 3: "connection", 4: "request head", 5: "request body",
    6: "response head", 7: "response body", 8: "status", 9: "timing", 10: "result",
}

c_int = ctypes.c_int
c_char_p = ctypes.c_char_p  # const char *: text in
c_char16_p = ctypes.POINTER(ctypes.c_uint16)  # const NVX_Char16 *
out_text = ctypes.POINTER(ctypes.c_char)  # char *: a buffer the library writes
int_out = ctypes.POINTER(ctypes.c_int)


def _p(record) -> type:
    return ctypes.POINTER(record)


def _prototypes() -> Dict[str, Tuple[Optional[type], List[type]]]:
    """Every function of ``kolvarin.h``: its result type and argument types."""
    table: Dict[str, Tuple[Optional[type], List[type]]] = {
        "NVX_RVWS_GetLibVersion": (c_int, []),
        "NVX_RVWS_LastErrorCode": (c_int, []),
        "NVX_RVWS_LastErrorMessage": (c_int, [out_text]),
        "NVX_KPWS_LastErrorCode": (c_int, []),
        "NVX_KPWS_LastErrorMessage": (c_int, [out_text]),
        "NVX_SetMessageBoxHandler": (None, [MessageBoxHandler, ctypes.c_void_p]),
        "NVX_RVWS_GetLocsCount": (c_int, []),
        "NVX_RVWS_ClearLocs": (c_int, []),
        "NVX_RVWS_GetLoc": (c_int, [_p(R.Loc), c_int]),
        "NVX_RVWS_AddLoc": (c_int, [_p(R.Loc)]),
        "NVX_RVWS_SetLocs": (c_int, [_p(R.Loc), c_int]),
        "NVX_RVWS_SaveLocsbyCSV": (c_int, [c_char_p]),
        "NVX_RVWS_LoadLocationbyCSV": (c_int, [c_char_p]),
        "NVX_RVWS_SaveLocationbyCSV": (c_int, [c_char_p]),
        "NVX_RVWS_GetPntsCount": (c_int, []),
        "NVX_RVWS_GetPnt": (c_int, [_p(R.Pnt), c_int]),
        "NVX_RVWS_GetRnsCount": (c_int, []),
        "NVX_RVWS_GetRn": (c_int, [_p(R.Rn), c_int]),
        "NVX_RVWS_GetTrdsCount": (c_int, []),
        "NVX_RVWS_GetTrd": (c_int, [_p(R.Trd), c_int]),
        "NVX_RVWS_Invoke": (c_int, [c_char_p, out_text]),
        "NVX_RVWS_GetCOW4Trd": (c_int, [_p(R.Trd), c_int, c_int]),
        "NVX_RVWS_GetGeoLocsCount": (c_int, []),
        "NVX_RVWS_SetGeoLocs": (c_int, [_p(R.GeoLoc), c_int]),
        "NVX_RVWS_ClearGeoLocs": (c_int, []),
        "NVX_RVWS_GetGeoLoc": (c_int, [_p(R.GeoLoc), c_int]),
        "NVX_RVWS_AddGeoLoc": (c_int, [_p(R.GeoLoc)]),
        "NVX_RVWS_GetGeoItemsCount": (c_int, []),
        "NVX_RVWS_ClearGeoItems": (c_int, []),
        "NVX_RVWS_GetGeoItem": (c_int, [_p(R.GeoItem), c_int]),
        "NVX_RVWS_AddGeoItem": (c_int, [_p(R.GeoItem)]),
        "NVX_RVWS_GeoInvoke": (c_int, [c_char_p, out_text]),
        "NVX_RVWS_GetUsableNWInfosCount": (c_int, []),
        "NVX_RVWS_GetUsableNWInfo": (c_int, [_p(R.NWInfo), c_int]),
        "NVX_RVWS_GetUsableRVServer": (c_int, [_p(R.NWInfo)]),
        "NVX_RVWS_GetUsableGeoServer": (c_int, []),
        "NVX_RVWS_GetRVWSMessage": (c_int, [c_int, out_text]),
        "NVX_KPWS_GetKPWSMessage": (c_int, [c_int, out_text]),
        "NVX_RVWS_SetProxy": (c_int, [c_char_p] * 4),
        "NVX_RVWS_SetProxy2": (c_int, [c_char_p] * 4),
        "NVX_RVWS_SetProxy3": (c_int, [c_char_p] * 4),
        "NVX_RVWS_SetProxyInfoA": (c_int, [c_int] + [c_char_p] * 5),
        "NVX_RVWS_SetProxyInfoW": (c_int, [c_int] + [c_char16_p] * 5),
        "NVX_RVWS_SetProxyInfo2": (c_int, [c_int] + [c_char_p] * 5),
        "NVX_RVWS_SetTimeout": (c_int, [c_int, c_int, c_int]),
        "NVX_RVWS_SetTotalTimeout": (c_int, [c_int]),
        "NVX_RVWS_SetMaxAnswerSize": (c_int, [c_int]),
        "NVX_RVWS_SetKeepAlive": (c_int, [c_int]),
        "NVX_RVWS_SetCompression": (c_int, [c_int]),
        "NVX_SetTraceHandler": (None, [TraceHandler, ctypes.c_void_p]),
        "NVX_SetProgressHandler": (None, [ProgressHandler, ctypes.c_void_p]),
    }
    # Whole records and lists: Get copies out, Set copies in.
    for name, record in (
        ("Environ", R.Environ), ("Param", R.Param), ("GeoEnviron", R.Environ),
        ("GeoParam", R.GeoParam), ("CRParam", R.CRParam), ("CSLParam", R.CSLParam),
        ("CAParam", R.CAParam), ("CA2Param", R.CA2Param), ("CA3Param", R.CA3Param),
        ("COWParam", R.COWParam), ("COW2Param", R.COW2Param), ("COW3Param", R.COW3Param),
        ("COW4Param", R.COW4Param),
    ):
        table[f"NVX_RVWS_Get{name}"] = (c_int, [_p(record)])
        table[f"NVX_RVWS_Set{name}"] = (c_int, [_p(record)])
    for name, record in (
        ("Locs", R.Loc), ("Pnts", R.Pnt), ("Rns", R.Rn), ("Trds", R.Trd), ("NWInfo", R.NWInfo),
        ("GeoLocs", R.GeoLoc), ("GeoInfo", R.GeoInfo), ("GeoItems", R.GeoItem),
        ("UserInformation", R.UserInformation),
    ):
        table[f"NVX_RVWS_Get{name}"] = (c_int, [_p(record)])
    for name in ("Route", "OptRoute", "StraightLine", "Area", "Area2", "Area3", "OneWay",
                 "OneWay2", "OneWay3", "OneWay4"):
        table[f"NVX_RVWS_Calc{name}"] = (c_int, [])
    # The address searches: the caller's identity, parameters and arrays.
    env, param, info = _p(R.Environ), _p(R.AddressSearchParam), _p(R.GeoInfo)
    table.update({
        "NVX_KPWS_SearchAddress": (c_int, [env, param, c_int, c_int, _p(R.SearchAddressItem), info]),
        "NVX_KPWS_CreateFullAddressByCd": (
            c_int, [env, param, c_int, _p(R.CreateFullAddressByCodeItem), info]),
        "NVX_KPWS_SearchAddressCd": (c_int, [env, param, c_int, _p(R.SearchAddressCodeItem), info]),
        "NVX_KPWS_CountLowerAddressByCd": (c_int, [env, param, c_char_p, int_out, info]),
        "NVX_KPWS_EnumLowerAddressByCd": (
            c_int, [env, param, c_char_p, c_int, _p(R.GeoAddressItem), int_out, info]),
        "NVX_KPWS_GetNearestAddress": (c_int, [env, param, c_int, _p(R.GetNearestAddressItem), info]),
        "NVX_KPWS_SearchZip": (c_int, [env, param, c_int, _p(R.SearchZipItem), info]),
        "NVX_KPWS_CountAddressByZip": (c_int, [env, param, c_char_p, int_out, info]),
        "NVX_KPWS_EnumAddressByZip": (
            c_int, [env, param, c_char_p, c_int, _p(R.ZipItem), int_out, info]),
    })
    return table


#: The prototype of every function of the C interface.
PROTOTYPES = _prototypes()


class Library:
    """One loaded ``libkolvarin``, its functions prototyped.

    ``cdll`` is the ``ctypes.CDLL`` whose ``NVX_`` functions have their
    argument and result types set; ``lock`` serialises sequences of calls
    within this process (the library's own lock makes each single call safe,
    not a sequence).  Make one with :func:`load`, which gives the same object
    for the same file every time.

    A function an older library does not export is left out: ``missing``
    names them, and calling one raises AttributeError.
    """

    def __init__(self, path: str):
        self.path = path
        try:
            self.cdll = ctypes.CDLL(path)
        except OSError as e:
            raise LibraryNotFoundError(f"cannot load {path}: {e}") from None
        self.missing: List[str] = []
        for name, (restype, argtypes) in PROTOTYPES.items():
            try:
                function = getattr(self.cdll, name)
            except AttributeError:
                self.missing.append(name)
                continue
            function.restype = restype
            function.argtypes = argtypes
        if "NVX_RVWS_GetLibVersion" in self.missing:
            raise LibraryNotFoundError(f"{path} is no libkolvarin")
        self.lock = threading.RLock()
        # The installed handlers, kept alive while the library may call them.
        self._handlers: Dict[str, object] = {}

    def __repr__(self) -> str:
        return f"<kolvarin.Library {self.path!r} version {self.version}>"

    @property
    def version(self) -> int:
        """The loaded library's version: major * 1000 + minor * 100 + patch."""
        return self.cdll.NVX_RVWS_GetLibVersion()

    def last_error(self) -> Tuple[int, str]:
        """The code and message of the last failure in this process (0 and
        "" before any).  A success never clears them: read them only after a
        call reported failure."""
        buffer = ctypes.create_string_buffer(512)
        with self.lock:
            code = self.cdll.NVX_KPWS_LastErrorCode()
            self.cdll.NVX_KPWS_LastErrorMessage(buffer)
        return code, decode(buffer.raw)

    def error(self, result: Optional[int] = None) -> Error:
        """The exception for the failure a call just reported, from the last
        error; ``result`` is the service's result number when the call
        returned one."""
        code, message = self.last_error()
        return error_for(code, message, result)

    def set_message_box_handler(
        self, handler: Optional[Callable[[str, str, int], int]]
    ) -> None:
        """Answers the library's message boxes with ``handler(text, caption,
        buttons)``: ``buttons`` is 0 for OK alone, 1 for OK and Cancel;
        return 1 for OK, 2 for Cancel.  The handler runs on the calling
        thread inside the library call, with the library's lock held; an
        exception in it counts as OK.  None restores the default, which
        answers OK at once."""

        def answer(text: bytes, caption: bytes, buttons: int, _context) -> int:
            try:
                return int(handler(text.decode("utf-8", "replace"),  # type: ignore[misc]
                                   caption.decode("utf-8", "replace"), buttons))
            except Exception:  # noqa: BLE001 - nothing may cross back into C
                return 1

        self._install("NVX_SetMessageBoxHandler", MessageBoxHandler,
                      None if handler is None else answer)

    def set_trace_handler(self, handler: Optional[Callable[[int, str], None]]) -> None:
        """Hands every trace event of every exchange to ``handler(kind,
        text)``: ``kind`` is the event's number (:data:`TRACE_KINDS` names
        them), ``text`` its UTF-8 text as ``str``.  The handler runs on the
        calling thread in the middle of the exchange, with the library's
        lock held, and must not call the library; exceptions in it are
        ignored.  None removes it."""

        def trace(event, _context) -> None:
            try:
                e = event.contents
                handler(e.kind, ctypes.string_at(e.text, e.length)  # type: ignore[misc]
                        .decode("utf-8", "replace"))
            except Exception:  # noqa: BLE001 - nothing may cross back into C
                pass

        self._install("NVX_SetTraceHandler", TraceHandler, None if handler is None else trace)

    def set_progress_handler(
        self, handler: Optional[Callable[[int, int, int, int], object]]
    ) -> None:
        """Calls ``handler(sent, to_send, received, expected)`` while an
        exchange runs (at least once a second): the bytes of the request's
        body sent and to send, of the answer's body received, and its
        announced length (-1 when none).  A true result, or an exception,
        cancels the call, which then fails as a failed exchange (status
        12017).  The handler must not call the library.  None removes it."""

        def progress(sent, to_send, received, expected, _context) -> int:
            try:
                return 1 if handler(sent, to_send, received, expected) else 0  # type: ignore[misc]
            except Exception:  # noqa: BLE001 - nothing may cross back into C
                return 1

        self._install("NVX_SetProgressHandler", ProgressHandler,
                      None if handler is None else progress)

    def _install(self, setter: str, prototype, function) -> None:
        """Installs ``function`` through ``setter`` as a C callback of
        ``prototype`` (None: the null handler), and keeps it alive."""
        with self.lock:
            callback = prototype() if function is None else prototype(function)
            getattr(self.cdll, setter)(callback, None)
            self._handlers[setter] = callback


_loaded: Dict[str, Library] = {}
_loaded_lock = threading.Lock()


def find_library(path: Optional[str] = None) -> str:
    """What :func:`load` loads: ``path`` when given, else the file named by
    the environment variable ``KOLVARIN_LIBRARY``, else the library the
    system finds by the name ``kolvarin``, else ``libkolvarin.so.2``."""
    if path:
        return os.fspath(path)
    from_environment = os.environ.get(LIBRARY_VARIABLE)
    if from_environment:
        return from_environment
    return ctypes.util.find_library("kolvarin") or SONAME


def load(path: Optional[str] = None) -> Library:
    """The :class:`Library` for ``path`` (see :func:`find_library` for the
    search without one), loaded on first use and shared after.  Raises
    :class:`~kolvarin.LibraryNotFoundError` when it cannot be loaded."""
    name = find_library(path)
    key = os.path.realpath(name) if os.sep in name else name
    with _loaded_lock:
        library = _loaded.get(key)
        if library is None:
            library = Library(name)
            # Another name of a file already loaded (a name the system
            # resolves, a hard link) gives the same library, its state and
            # so its lock.
            for known in _loaded.values():
                if known.cdll._handle == library.cdll._handle:
                    library = known
                    break
            _loaded[key] = library
        return library
