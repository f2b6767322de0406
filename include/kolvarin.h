/*
 * kolvarin.h - the C interface of libkolvarin, the client library of the
 * road-distance and geocoding service.
 *
 * The caller fills records, calls an operation and reads records, counts and
 * status values back; each exchange with the service happens inside one
 * call.  The library keeps one process-wide state from load to unload (two
 * identities, the parameter records, the lists, the last results and the
 * last error); there are no handles.
 *
 * ==========================================================================
 *  TWO TRAPS - read these before anything else
 *
 *  1. A calculation returns 0 both on success and when its list is empty.
 *     NVX_RVWS_CalcRoute and the other Calc functions that send a list
 *     (CalcOptRoute, CalcStraightLine, CalcOneWay to CalcOneWay4) return 0
 *     for an empty list exactly as on success: nothing is sent, the
 *     previous results are kept, and the last error holds the empty-list
 *     code (NVX_ERR_CALC_ROUTE_EMPTY, 4202, for CalcRoute).  Check the
 *     list's count before the call, or the last error after it.  (0 also
 *     comes back, with the operation's code, when memory ran out.)
 *
 *  2. A success never clears the last error.  The last-error store only
 *     ever holds the last *failure*, however long ago it happened and
 *     whatever succeeded since.  Read it only after a call reported
 *     failure, never to learn whether the last call worked.
 * ==========================================================================
 *
 * Conventions that hold for every function below:
 *
 *  - Ownership.  The caller allocates every record and array.  The library
 *    copies records in and out and never keeps a caller's pointer beyond the
 *    call.  The records have fixed layouts, pinned in kolvarin_layout.h.
 *  - Null arguments.  Each function says what a null pointer does; none
 *    dereferences one.
 *  - Results.  Get, Set and accessor functions return 1 on success and 0 on
 *    failure; appends and loads return the new count or -1; the exchanges
 *    return what their group says.  A failure stores a code (enum
 *    NVX_ErrorCode) and a Japanese message in code page 932, read with
 *    NVX_KPWS_LastErrorCode and NVX_KPWS_LastErrorMessage; the last-error
 *    readers, NVX_RVWS_GetCOW4Trd and the proxy and time-out functions
 *    store none.
 *  - Out-parameters on failure.  A Get function that fails writes nothing.
 *    An exchange that fails may leave written what it had read before it
 *    failed (each says where); no answer makes the library write beyond the
 *    count or capacity it was given.
 *  - Text encoding.  Every char* text, in records and in arguments (file
 *    paths too), is NUL-terminated code page 932 (Shift-JIS), whatever the
 *    process locale.  The one exception is NVX_RVWS_SetProxyInfoW, which
 *    takes UTF-16 (char16_t).  Message-box texts handed to an
 *    NVX_MessageBoxHandler are UTF-8.
 *  - Text widths.  Of a text field W bytes wide, at most W-1 bytes are
 *    copied in (Tag: 126) and at most W-2 bytes are kept from the service's
 *    answers; a cut never leaves half of a double-byte character.  A
 *    caller's field need not be terminated.  Set and Add functions may
 *    change the caller's record: a field whose text fills its whole width
 *    has the run of blanks at its end turned into NULs first.  Reserved
 *    areas are never read, and are zero in a record a Get function copies
 *    out.
 *  - Threads.  Every function takes one process-wide recursive lock, so
 *    calls from several threads are safe and run one at a time; an exchange
 *    holds the lock until its answer is read.  A message-box handler runs
 *    on the calling thread with the lock held and may call the library.
 *  - Version.  KOLVARIN_VERSION, from kolvarin_version.h, is the version
 *    this header belongs to (major * 1000 + minor * 100 + patch);
 *    NVX_RVWS_GetLibVersion returns the loaded library's, which is the same
 *    number when header and library match.
 */
#ifndef KOLVARIN_H
#define KOLVARIN_H

#include <stddef.h>

#include "kolvarin_version.h"

#ifdef __cplusplus
#include <cstdint>
typedef char16_t NVX_Char16;
#define NVX_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
extern "C" {
#else
#include <stdint.h>
#include <uchar.h>
typedef char16_t NVX_Char16;
#define NVX_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

#if defined(KOLVARIN_BUILDING)
#define NVX_API __attribute__((visibility("default")))
#else
#define NVX_API
#endif

/* ------------------------------------------------------------------------ */
/* Failure codes                                                            */
/*                                                                          */
/* The code a failure leaves in the last-error store, read with             */
/* NVX_KPWS_LastErrorCode, with the Japanese message that                   */
/* NVX_KPWS_LastErrorMessage returns.  Only failures set a code (the second */
/* trap above).  Numbers never change and are never reused.  4371 and 4372  */
/* each name the failures of two parameter records; the messages tell them  */
/* apart.                                                                   */
/* ------------------------------------------------------------------------ */

enum NVX_ErrorCode {
  /* Server discovery, account information and service messages. */
  NVX_ERR_USABLE_NWINFOS_COUNT = 1051, /* no usable network could be read */
  NVX_ERR_USABLE_NWINFO = 1061,        /* null out, or no network at that index */
  NVX_ERR_USABLE_RV_SERVER = 1071,     /* null network, or distance server not discovered */
  NVX_ERR_USABLE_GEO_SERVER = 2001,    /* the geocoding server was not discovered */
  NVX_ERR_USER_INFORMATION = 3001,     /* null out, or account information not received */
  NVX_ERR_RVWS_MESSAGE = 4501,         /* null out, or distance message not received */
  NVX_ERR_KPWS_MESSAGE = 4502,         /* null out, or geocoding message not received */

  /* The generic commands. */
  NVX_ERR_INVOKE = 1111,     /* NVX_RVWS_Invoke failed, whatever the stage */
  NVX_ERR_GEO_INVOKE = 2111, /* NVX_RVWS_GeoInvoke failed, whatever the stage */

  /* Distance identity, parameters, locations and result lists. */
  NVX_ERR_GET_ENVIRON = 1201, /* GetEnviron: null out */
  NVX_ERR_SET_ENVIRON = 1202, /* SetEnviron: null in */
  NVX_ERR_GET_PARAM = 1311,   /* GetParam: null out */
  NVX_ERR_SET_PARAM = 1312,   /* SetParam: null in */
  NVX_ERR_GET_LOCS = 1401,    /* GetLocs: null out */
  NVX_ERR_SET_LOCS = 1402,    /* SetLocs: null in */
  NVX_ERR_GET_LOC = 1411,     /* GetLoc: null out */
  NVX_ERR_NO_LOC = 1412,      /* the location list is empty */
  NVX_ERR_LOC_INDEX = 1413,   /* no location at that index */
  NVX_ERR_ADD_LOC = 1421,     /* null in, or no memory for one more location */
  NVX_ERR_GET_PNTS = 1501,    /* GetPnts: null out */
  NVX_ERR_GET_PNT = 1511,     /* GetPnt: null out */
  NVX_ERR_NO_PNT = 1512,      /* the last result has no point */
  NVX_ERR_PNT_INDEX = 1513,   /* no point at that index */
  NVX_ERR_GET_RNS = 1601,     /* GetRns: null out */
  NVX_ERR_GET_RN = 1611,      /* GetRn: null out */
  NVX_ERR_NO_RN = 1612,       /* the last result has no route node */
  NVX_ERR_RN_INDEX = 1613,    /* no route node at that index */
  NVX_ERR_GET_TRDS = 1701,    /* GetTrds: null out */
  NVX_ERR_GET_TRD = 1711,     /* GetTrd: null out */
  NVX_ERR_NO_TRD = 1712,      /* the last result has no toll section */
  NVX_ERR_TRD_INDEX = 1713,   /* no toll section at that index */
  NVX_ERR_GET_NWINFO = 1801,  /* GetNWInfo: null out */
  NVX_ERR_NO_NWINFO = 1811,   /* the last result has no network description */

  /* Location files. */
  NVX_ERR_LOCS_SAVE_CANCELLED = 1901, /* 15-column save: replacing cancelled */
  NVX_ERR_LOCS_SAVE_OPEN = 1902,      /* 15-column save: bad path, or not opened */
  NVX_ERR_LOCS_SAVE_WRITE = 1903,     /* 15-column save: a line not written */
  NVX_ERR_LOC_SAVE_CANCELLED = 1911,  /* 4-column save: replacing cancelled */
  NVX_ERR_LOC_SAVE_OPEN = 1912,       /* 4-column save: bad path, or not opened */
  NVX_ERR_LOC_SAVE_WRITE = 1913,      /* 4-column save: a line not written */
  NVX_ERR_LOC_LOAD_MISSING = 1921,    /* load: no such file */
  NVX_ERR_LOC_LOAD_OPEN = 1922,       /* load: bad path, or not opened */
  NVX_ERR_LOC_LOAD_READ = 1923,       /* load: unreadable, or not code page 932 */
  NVX_ERR_LOC_LOAD_COLUMNS = 1924,    /* load: a line with other columns than the first */

  /* Geocoding identity, parameters, items and data set. */
  NVX_ERR_GET_GEO_ENVIRON = 2201, /* GetGeoEnviron: null out */
  NVX_ERR_SET_GEO_ENVIRON = 2202, /* SetGeoEnviron: null in */
  NVX_ERR_GET_GEO_PARAM = 2301,   /* GetGeoParam: null out */
  NVX_ERR_SET_GEO_PARAM = 2302,   /* SetGeoParam: null in */
  NVX_ERR_GET_GEO_ITEMS = 2401,   /* null out (GetGeoItems), or no item at that index */
  NVX_ERR_GET_GEO_ITEM = 2411,    /* GetGeoItem: null out */
  NVX_ERR_NO_GEO_ITEM = 2412,     /* the item table is empty */
  NVX_ERR_ADD_GEO_ITEM = 2421,    /* null in, or the table is full */
  NVX_ERR_GET_GEO_INFO = 2901,    /* GetGeoInfo: null out */
  NVX_ERR_NO_GEO_INFO = 2911,     /* no data-set description */

  /* Address searches.  The search failed: bad arguments, an unreadable
   * answer, a non-zero result, or no memory.  A failed exchange leaves its
   * own code (5000 to 5212) instead. */
  NVX_ERR_SEARCH_ADDRESS = 2500,               /* NVX_KPWS_SearchAddress failed */
  NVX_ERR_SEARCH_ADDRESS_CODE = 2501,          /* NVX_KPWS_SearchAddressCd failed */
  NVX_ERR_CREATE_FULL_ADDRESS = 2502,          /* NVX_KPWS_CreateFullAddressByCd failed */
  NVX_ERR_COUNT_LOWER_ADDRESS = 2503,          /* NVX_KPWS_CountLowerAddressByCd failed */
  NVX_ERR_ENUM_LOWER_ADDRESS = 2504,           /* NVX_KPWS_EnumLowerAddressByCd failed */
  NVX_ERR_ENUM_LOWER_ADDRESS_CAPACITY = 2505,  /* more addresses than capacity */
  NVX_ERR_NEAREST_ADDRESS = 2506,              /* NVX_KPWS_GetNearestAddress failed */
  NVX_ERR_SEARCH_ZIP = 2507,                   /* NVX_KPWS_SearchZip failed */
  NVX_ERR_COUNT_ADDRESS_BY_ZIP = 2508,         /* NVX_KPWS_CountAddressByZip failed */
  NVX_ERR_ENUM_ADDRESS_BY_ZIP = 2509,          /* NVX_KPWS_EnumAddressByZip failed */
  NVX_ERR_ENUM_ADDRESS_BY_ZIP_CAPACITY = 2510, /* more addresses than capacity */

  /* Calculations.  Failed: the answer was unreadable, its result was not
   * accepted or not 0, or memory ran out; a failed exchange leaves its own
   * code (5000 to 5212) instead.  Empty: the list was empty, nothing was
   * sent, and the call returned 0 (the first trap above). */
  NVX_ERR_CALC_AREA = 4001,                /* NVX_RVWS_CalcArea failed */
  NVX_ERR_CALC_AREA2 = 4011,               /* NVX_RVWS_CalcArea2 failed */
  NVX_ERR_CALC_AREA3 = 4021,               /* NVX_RVWS_CalcArea3 failed */
  NVX_ERR_CALC_ONE_WAY = 4101,             /* NVX_RVWS_CalcOneWay failed */
  NVX_ERR_CALC_ONE_WAY_EMPTY = 4102,       /* CalcOneWay: no geocoded destination */
  NVX_ERR_CALC_ONE_WAY2 = 4111,            /* NVX_RVWS_CalcOneWay2 failed */
  NVX_ERR_CALC_ONE_WAY2_EMPTY = 4112,      /* CalcOneWay2: no geocoded destination */
  NVX_ERR_CALC_ONE_WAY3 = 4121,            /* NVX_RVWS_CalcOneWay3 failed */
  NVX_ERR_CALC_ONE_WAY3_EMPTY = 4122,      /* CalcOneWay3: no location */
  NVX_ERR_CALC_ONE_WAY4 = 4131,            /* NVX_RVWS_CalcOneWay4 failed */
  NVX_ERR_CALC_ONE_WAY4_EMPTY = 4132,      /* CalcOneWay4: no location */
  NVX_ERR_CALC_ROUTE = 4201,               /* NVX_RVWS_CalcRoute failed */
  NVX_ERR_CALC_ROUTE_EMPTY = 4202,         /* CalcRoute: no location */
  NVX_ERR_CALC_OPT_ROUTE = 4211,           /* NVX_RVWS_CalcOptRoute failed */
  NVX_ERR_CALC_OPT_ROUTE_EMPTY = 4212,     /* CalcOptRoute: no location */
  NVX_ERR_CALC_STRAIGHT_LINE = 4221,       /* NVX_RVWS_CalcStraightLine failed */
  NVX_ERR_CALC_STRAIGHT_LINE_EMPTY = 4222, /* CalcStraightLine: no location */

  /* Parameter records of the calculations: a null pointer. */
  NVX_ERR_GET_CA_PARAM = 4301,   /* GetCAParam: null out */
  NVX_ERR_SET_CA_PARAM = 4302,   /* SetCAParam: null in */
  NVX_ERR_GET_COW_PARAM = 4311,  /* GetCOWParam: null out */
  NVX_ERR_SET_COW_PARAM = 4312,  /* SetCOWParam: null in */
  NVX_ERR_GET_CA2_PARAM = 4321,  /* GetCA2Param: null out */
  NVX_ERR_SET_CA2_PARAM = 4322,  /* SetCA2Param: null in */
  NVX_ERR_GET_COW2_PARAM = 4331, /* GetCOW2Param: null out */
  NVX_ERR_SET_COW2_PARAM = 4332, /* SetCOW2Param: null in */
  NVX_ERR_GET_CA3_PARAM = 4341,  /* GetCA3Param: null out */
  NVX_ERR_SET_CA3_PARAM = 4342,  /* SetCA3Param: null in */
  NVX_ERR_GET_COW3_PARAM = 4351, /* GetCOW3Param: null out */
  NVX_ERR_SET_COW3_PARAM = 4352, /* SetCOW3Param: null in */
  NVX_ERR_GET_CR_PARAM = 4361,   /* GetCRParam: null out */
  NVX_ERR_SET_CR_PARAM = 4362,   /* SetCRParam: null in */
  NVX_ERR_GET_CSL_PARAM = 4371,  /* GetCSLParam: null out */
  NVX_ERR_SET_CSL_PARAM = 4372,  /* SetCSLParam: null in */
  NVX_ERR_GET_COW4_PARAM = 4371, /* GetCOW4Param: null out (the number of GET_CSL_PARAM) */
  NVX_ERR_SET_COW4_PARAM = 4372, /* SetCOW4Param: null in (the number of SET_CSL_PARAM) */

  /* Geocoded destinations of the one-way calculations. */
  NVX_ERR_GET_GEO_LOCS = 4401,  /* GetGeoLocs: null out */
  NVX_ERR_SET_GEO_LOCS = 4402,  /* SetGeoLocs: null in */
  NVX_ERR_GET_GEO_LOC = 4411,   /* GetGeoLoc: null out */
  NVX_ERR_NO_GEO_LOC = 4412,    /* the destination list is empty */
  NVX_ERR_GEO_LOC_INDEX = 4413, /* no destination at that index */
  NVX_ERR_ADD_GEO_LOC = 4421,   /* null in, or no memory for one more destination */

  /* The exchange with a service.  The messages of the send and status
   * failures end with the HTTP status or the network error number (12002
   * time-out, 12007 name not resolved, 12029 cannot connect, 12030
   * connection aborted, 12152 invalid answer, 12175 TLS failure). */
  NVX_ERR_BAD_URL = 5000,           /* WSURL is no http or https URL */
  NVX_ERR_SESSION = 5001,           /* reserved: never set by this library */
  NVX_ERR_CONNECTION = 5002,        /* reserved: never set by this library */
  NVX_ERR_REQUEST = 5003,           /* reserved: never set by this library */
  NVX_ERR_NO_ENVELOPE = 5004,       /* the operation has no request envelope */
  NVX_ERR_NO_RESPONSE = 5006,       /* sent, but no answer came */
  NVX_ERR_STATUS_UNREADABLE = 5007, /* reserved: never set by this library */
  NVX_ERR_BROKEN_BODY = 5008,       /* status 200, but the body broke off */
  /* Sending failed; the code names the proxy mode in use. */
  NVX_ERR_SEND_DIRECT = 5010,                   /* no proxy */
  NVX_ERR_SEND_USER = 5011,                     /* user's settings, none set */
  NVX_ERR_SEND_USER_DETECT = 5012,              /* user's settings: detection */
  NVX_ERR_SEND_USER_SCRIPT = 5013,              /* user's settings: script */
  NVX_ERR_SEND_USER_PROXY = 5014,               /* user's settings: proxy */
  NVX_ERR_SEND_USER_DETECT_SCRIPT = 5015,       /* ... detection, script */
  NVX_ERR_SEND_USER_DETECT_PROXY = 5016,        /* ... detection, proxy */
  NVX_ERR_SEND_USER_SCRIPT_PROXY = 5017,        /* ... script, proxy */
  NVX_ERR_SEND_USER_DETECT_SCRIPT_PROXY = 5018, /* ... all three */
  NVX_ERR_SEND_DISCOVERY = 5019,                /* automatic discovery */
  NVX_ERR_SEND_SCRIPT = 5020,                   /* configuration script */
  NVX_ERR_SEND_NAMED_PROXY = 5021,              /* the named proxy */
  NVX_ERR_SEND_DEFAULT_PROXY = 5022,            /* the machine's default */
  /* The proxy could not be chosen; nothing was sent. */
  NVX_ERR_DEFAULT_PROXY = 5100, /* the machine's default could not be read */
  NVX_ERR_DISCOVERY = 5101,     /* a script was discovered but gave no answer */
  NVX_ERR_SCRIPT = 5102,        /* the configuration script gave no answer */
  NVX_ERR_NAMED_PROXY = 5103,   /* the named proxy has no server */
  /* The server or proxy answered with a status other than 200; the code
   * names the proxy sources that were used. */
  NVX_ERR_STATUS_DIRECT = 5200,                   /* no proxy */
  NVX_ERR_STATUS_USER_DETECT = 5202,              /* user's settings: detection */
  NVX_ERR_STATUS_USER_SCRIPT = 5203,              /* user's settings: script */
  NVX_ERR_STATUS_USER_PROXY = 5204,               /* user's settings: proxy */
  NVX_ERR_STATUS_USER_DETECT_SCRIPT = 5205,       /* ... detection, script */
  NVX_ERR_STATUS_USER_DETECT_PROXY = 5206,        /* ... detection, proxy */
  NVX_ERR_STATUS_USER_SCRIPT_PROXY = 5207,        /* ... script, proxy */
  NVX_ERR_STATUS_USER_DETECT_SCRIPT_PROXY = 5208, /* ... all three */
  NVX_ERR_STATUS_DISCOVERY = 5209,                /* automatic discovery */
  NVX_ERR_STATUS_SCRIPT = 5210,                   /* configuration script */
  NVX_ERR_STATUS_NAMED_PROXY = 5211,              /* the named proxy */
  NVX_ERR_STATUS_DEFAULT_PROXY = 5212,            /* the machine's default */

  /* A trace or progress handler called the library during an exchange: the
   * call was refused and did nothing (see NVX_SetTraceHandler). */
  NVX_ERR_CALLED_FROM_HANDLER = 4900
};

/* ------------------------------------------------------------------------ */
/* Records of the distance service                                          */
/*                                                                          */
/* What fields of the same name carry, in every record that has them:       */
/*  - Lon and Lat (also SearchLon/SearchLat, CalcArea_StartLon/StartLat)    */
/*    are coordinate texts, written in the format the parameter record's    */
/*    CoordinateFormat code names, in the geodetic datum its Datum code     */
/*    names.  The library passes them on as text and never converts them.   */
/*  - Node, NLCode and CalcArea_StartNode are network node codes, as text.  */
/*  - Time, DSec, Dist, HighwayTime, HighwayDSec, HighwayDist and Toll_SS,  */
/*    Toll_S, Toll_M, Toll_L, Toll_LL (in Loc, GeoLoc and Rn) are the       */
/*    service's figures for the leg to that point: time, DSec, distance,    */
/*    their highway parts, and the tolls by vehicle class SS to LL; in Trd, */
/*    the section's own tolls and distance.  They are in the units the      */
/*    service reports them in.  The library passes them on unchanged, and   */
/*    sends them as 0 in requests (Dist is not sent at all).                */
/*  - Numeric parameters (Datum, CoordinateFormat, CalcKind, Transport,     */
/*    NotUseHiway, the ...Output flags, RouteKind, PolygonKind, AreaKind,   */
/*    AreaRange, AreaDirection, PolygonLevel, DonutPolygonLevel,            */
/*    PolygonDetail, GeoLevel, AddressLevel, SearchFlag) are the service's  */
/*    codes and values: sent as decimal numbers and not checked by the      */
/*    library.  LocFlag, LinkFlag and ICType of answers are passed on as    */
/*    they come.                                                            */
/*  - Tag is the caller's free text, at most 126 bytes, sent with the       */
/*    record and returned by the service.                                   */
/* ------------------------------------------------------------------------ */

/* The identity of the caller and the endpoint of a service.  The library
 * keeps two: the distance identity (calculations, NVX_RVWS_Invoke, the
 * administration service, distance messages) and the geocoding identity
 * (NVX_RVWS_GeoInvoke, NVX_RVWS_GetUsableGeoServer, geocoding messages);
 * the address searches take one from the caller.  NVX_RVWS_SetEnviron sets
 * both; discovery replaces them (NVX_RVWS_GetUsableRVServer the distance
 * identity, NVX_RVWS_GetUsableGeoServer the geocoding one).  At load the
 * distance identity addresses the local administration endpoint (WSURL
 * http://127.0.0.1:33333/RVAdmin/Admin.asmx, Host 127.0.0.1, Port 33333)
 * and the geocoding identity is empty. */
typedef struct Environ {
  char UserID[64]; /* with UUID, identifies the account */
  char UUID[64];
  char HWUID[64];  /* stored and returned, sent empty */
  char WSURL[256]; /* the http or https URL requests are posted to */
  char Host[64];   /* only sent inside the request, never used to connect */
  int32_t Port;    /* likewise */
  char Reserved[12];
} Environ;

/* Parameters of the generic distance command (NVX_RVWS_Invoke), sent with
 * every command; an answer that carries parameters replaces them.  The
 * CalcRoute_ fields serve route commands; the CalcArea_ fields serve area
 * commands: the start node and coordinates, and the area's kind, range,
 * polygon level and direction. */
typedef struct Param {
  int32_t Datum;
  int32_t CoordinateFormat;
  int32_t CalcKind;
  int32_t NotUseHiway;
  int32_t LocsOutput;
  int32_t PntsOutput;
  int32_t RnsOutput;
  int32_t TrdsOutput;
  int32_t CalcRoute_HighwayOutput;
  int32_t CalcRoute_TollOutput;
  int32_t CalcRoute_RouteKind;
  char Reserved1[4];
  char CalcArea_StartNode[32];
  char CalcArea_StartLon[32];
  char CalcArea_StartLat[32];
  int32_t CalcArea_AreaKind;
  int32_t CalcArea_Range;
  int32_t CalcArea_PolygonLevel;
  int32_t CalcArea_AreaDirection;
  char Reserved2[16];
} Param;

/* One location of the location list: the input of CalcRoute, CalcOptRoute,
 * CalcStraightLine, CalcOneWay3, CalcOneWay4 and NVX_RVWS_Invoke, and the
 * carrier of their figures.  The caller fills the position (Node, Lon,
 * Lat) and Tag; a calculation writes the answer's location, figures
 * included, over it. */
typedef struct Loc {
  char Node[32];
  char Lon[32];
  char Lat[32];
  int32_t Time;
  int32_t DSec;
  int32_t Dist;
  int32_t HighwayTime;
  int32_t HighwayDSec;
  int32_t HighwayDist;
  int32_t Toll_SS;
  int32_t Toll_S;
  int32_t Toll_M;
  int32_t Toll_L;
  int32_t Toll_LL;
  char Reserved[4];
  char Tag[128]; /* caller's free text, at most 126 bytes */
} Loc;

/* One point of a result: a shape point of a route, or a polygon point of a
 * reachable area. */
typedef struct Pnt {
  char Lon[32];
  char Lat[32];
} Pnt;

/* One route node of a route result: its location and link flags, node code,
 * name, the figures for the leg to it, its interchange type and its
 * coordinates, as the service gives them. */
typedef struct Rn {
  int32_t LocFlag;
  int32_t LinkFlag;
  char Reserved1[8];
  char NLCode[32];
  char Name[64];
  int32_t Time;
  int32_t DSec;
  int32_t Dist;
  int32_t ICType;
  int32_t Toll_SS;
  int32_t Toll_S;
  int32_t Toll_M;
  int32_t Toll_L;
  int32_t Toll_LL;
  char Reserved2[12];
  char Lon[32];
  char Lat[32];
} Rn;

/* One toll-road section of a route result, or of one destination of
 * CalcOneWay4: the names of the road and interchange where the route enters
 * it and where it leaves it, the section's tolls by vehicle class and its
 * distance. */
typedef struct Trd {
  char InRdName[64];
  char InICName[64];
  char OutRdName[64];
  char OutICName[64];
  int32_t Toll_SS;
  int32_t Toll_S;
  int32_t Toll_M;
  int32_t Toll_L;
  int32_t Toll_LL;
  int32_t Dist;
  char Reserved[8];
} Trd;

/* Description of a road network: the network a result names
 * (NVX_RVWS_GetNWInfo), or one the account may use
 * (NVX_RVWS_GetUsableNWInfo, sent back by NVX_RVWS_GetUsableRVServer).
 * Present when Folder is not empty. */
typedef struct NWInfo {
  char Folder[260];
  char Reserved1[12];
  char Note[256];
  int32_t IsDetailExist; /* 0 or 1 */
  int32_t IsTollExist;   /* 0 or 1 */
  char Reserved2[8];
  char NWID[64];
  char NWID_WithoutSpeed[64];
} NWInfo;

/* Parameters of route and optimised-route calculation (NVX_RVWS_CalcRoute,
 * NVX_RVWS_CalcOptRoute): datum, coordinate format, calculation kind,
 * transport, which results to return (points, route nodes, toll sections,
 * highway figures, tolls) and the route kind. */
typedef struct CRParam {
  int32_t Datum;
  int32_t CoordinateFormat;
  int32_t CalcKind;
  int32_t Transport;
  int32_t PntsOutput;
  int32_t RnsOutput;
  int32_t TrdsOutput;
  int32_t HighwayOutput;
  int32_t TollOutput;
  int32_t RouteKind;
  char Reserved[8];
} CRParam;

/* Parameters of straight-line calculation (NVX_RVWS_CalcStraightLine):
 * datum and coordinate format. */
typedef struct CSLParam {
  int32_t Datum;
  int32_t CoordinateFormat;
} CSLParam;

/* The start point of the first two generations of area and one-way
 * calculations (CAParam, CA2Param, COWParam, COW2Param): an address text
 * with its level, an address code, an address and its rest, a postal code,
 * coordinates and a network node, as the service accepts them. */
typedef struct StartGeoPnt {
  char SearchString[256];
  int32_t GeoLevel;
  char Reserved[12];
  char AddrCode[24];
  char Address[40];
  char RestAddress[256];
  char ZipCode[16];
  char Lon[32];
  char Lat[32];
  char Node[32];
} StartGeoPnt;

/* The start point of the later generations (CA3Param, COW3Param,
 * COW4Param): coordinates and network node. */
typedef struct StartPnt {
  char Lon[32];
  char Lat[32];
  char Node[32];
} StartPnt;

/* Parameters of reachable-area calculation, first generation
 * (NVX_RVWS_CalcArea): datum, coordinate format, calculation kind, highway
 * use, polygon kind, the start point, and the area's kind, range, polygon
 * levels and direction. */
typedef struct CAParam {
  int32_t Datum;
  int32_t CoordinateFormat;
  int32_t CalcKind;
  int32_t NotUseHiway;
  int32_t PolygonKind;
  char Reserved1[12];
  struct StartGeoPnt StartGeoPnt;
  int32_t AreaKind;
  int32_t AreaRange;
  int32_t PolygonLevel;
  int32_t DonutPolygonLevel;
  int32_t AreaDirection;
  char Reserved2[12];
} CAParam;

/* Parameters of reachable-area calculation, second generation
 * (NVX_RVWS_CalcArea2): CAParam's, and PolygonDetail. */
typedef struct CA2Param {
  int32_t Datum;
  int32_t CoordinateFormat;
  int32_t CalcKind;
  int32_t NotUseHiway;
  int32_t PolygonKind;
  char Reserved1[12];
  struct StartGeoPnt StartGeoPnt;
  int32_t AreaKind;
  int32_t AreaRange;
  int32_t PolygonLevel;
  int32_t DonutPolygonLevel;
  int32_t AreaDirection;
  int32_t PolygonDetail; /* replaced by the value the service echoes back */
  char Reserved2[8];
} CA2Param;

/* Parameters of reachable-area calculation, third generation
 * (NVX_RVWS_CalcArea3): CA2Param's, with Transport in place of NotUseHiway
 * and a StartPnt as start point. */
typedef struct CA3Param {
  int32_t Datum;
  int32_t CoordinateFormat;
  int32_t CalcKind;
  int32_t Transport;
  int32_t PolygonKind;
  char Reserved1[12];
  struct StartPnt StartPnt;
  int32_t AreaKind;
  int32_t AreaRange;
  int32_t PolygonLevel;
  int32_t DonutPolygonLevel;
  int32_t AreaDirection;
  int32_t PolygonDetail; /* replaced by the value the service echoes back */
  char Reserved2[8];
} CA3Param;

/* Parameters of one-way calculation, first generation (NVX_RVWS_CalcOneWay,
 * over the geocoded destinations): datum, coordinate format, calculation
 * kind, highway use, the start point, and the area's kind, range and
 * direction. */
typedef struct COWParam {
  int32_t Datum;
  int32_t CoordinateFormat;
  int32_t CalcKind;
  int32_t NotUseHiway;
  struct StartGeoPnt StartGeoPnt;
  int32_t AreaKind;
  int32_t AreaRange;
  int32_t AreaDirection;
  char Reserved[4];
} COWParam;

/* Parameters of one-way calculation, second generation
 * (NVX_RVWS_CalcOneWay2, over the geocoded destinations): COWParam's, and
 * whether to return highway figures and tolls. */
typedef struct COW2Param {
  int32_t Datum;
  int32_t CoordinateFormat;
  int32_t CalcKind;
  int32_t NotUseHiway;
  struct StartGeoPnt StartGeoPnt;
  int32_t AreaKind;
  int32_t AreaRange;
  int32_t AreaDirection;
  int32_t HighwayOutput;
  int32_t TollOutput;
  char Reserved[12];
} COW2Param;

/* Parameters of one-way calculation, third generation (NVX_RVWS_CalcOneWay3,
 * over the locations): COW2Param's, with Transport in place of NotUseHiway
 * and a StartPnt as start point. */
typedef struct COW3Param {
  int32_t Datum;
  int32_t CoordinateFormat;
  int32_t CalcKind;
  int32_t Transport;
  struct StartPnt StartPnt;
  int32_t AreaKind;
  int32_t AreaRange;
  int32_t AreaDirection;
  int32_t HighwayOutput;
  int32_t TollOutput;
  char Reserved[12];
} COW3Param;

/* Parameters of one-way calculation, fourth generation (NVX_RVWS_CalcOneWay4,
 * over the locations): COW3Param's, and the points, route nodes and toll
 * sections to return and the route kind. */
typedef struct COW4Param {
  int32_t Datum;
  int32_t CoordinateFormat;
  int32_t CalcKind;
  int32_t Transport;
  struct StartPnt StartPnt;
  int32_t AreaKind;
  int32_t AreaRange;
  int32_t AreaDirection;
  int32_t HighwayOutput;
  int32_t TollOutput;
  int32_t PntsOutput;
  int32_t RnsOutput;
  int32_t TrdsOutput;
  int32_t RouteKind;
  char Reserved[12];
} COW4Param;

/* One geocoded destination of CalcOneWay and CalcOneWay2: given by an
 * address text with its level, an address code, an address and its rest, a
 * postal code, coordinates and a network node, and the carrier of the
 * figures for the way from the start point.  The calculation writes the
 * answer's destination, figures included, over it. */
typedef struct GeoLoc {
  char SearchString[256];
  int32_t GeoLevel;
  char Reserved1[12];
  char AddrCode[24];
  char Address[40];
  char RestAddress[256];
  char ZipCode[16];
  char Node[32];
  char Lon[32];
  char Lat[32];
  int32_t Time;
  int32_t DSec;
  int32_t Dist;
  int32_t HighwayTime;
  int32_t HighwayDSec;
  int32_t HighwayDist;
  int32_t Toll_SS;
  int32_t Toll_S;
  int32_t Toll_M;
  int32_t Toll_L;
  int32_t Toll_LL;
  char Reserved2[4];
  char Tag[128]; /* at most 126 bytes */
} GeoLoc;

/* Account information of the administration service, as it gives it: the
 * member kind and expiry date, the account's intervals and limits, its
 * calculation and geocoding counts against their maxima, and four spare
 * numbers and texts. */
typedef struct UserInformation {
  char MemberKind[64];
  char ExpiryDate[64];
  int32_t CalcInterval;
  int32_t CalcRouteMaxLocs;
  int32_t CalcOptRouteMaxLocs;
  int32_t CalcAreaMaxTime;
  int32_t CalcAreaMaxDist;
  int32_t CalcAreaMaxLocs;
  int32_t GeoMaxAddressLevel;
  int32_t GeoInterval;
  int32_t GeoEnumInterval;
  int32_t GeoMaxLocs;
  int32_t CalcCount;
  int32_t MaxCalcCount;
  int32_t GeoCount;
  int32_t MaxGeoCount;
  char Reserved[8];
  int32_t Expand_I32_1;
  int32_t Expand_I32_2;
  int32_t Expand_I32_3;
  int32_t Expand_I32_4;
  char Expand_Str_1[64];
  char Expand_Str_2[64];
  char Expand_Str_3[64];
  char Expand_Str_4[64];
} UserInformation;

/* ------------------------------------------------------------------------ */
/* Records of the geocoding service                                         */
/* ------------------------------------------------------------------------ */

/* Parameters of the generic geocoding command (NVX_RVWS_GeoInvoke), sent
 * with every command: datum, coordinate format, address level, search flag
 * and SearchEnumString. */
typedef struct GeoParam {
  int32_t Datum;
  int32_t CoordinateFormat;
  int32_t AddressLevel;
  int32_t SearchFlag;
  char SearchEnumString[256]; /* a single blank is stored as empty */
} GeoParam;

/* One item of the generic geocoding command.  The caller fills
 * SearchString, the three levels and Tag; the other fields go out empty.
 * The answer's item replaces the whole record: the levels found, the
 * address code, the address and its rest, its readings (Kana, KataKana),
 * the postal code and the coordinates. */
typedef struct GeoItem {
  char SearchString[256];
  int16_t ResultLevel; /* the three levels are 16-bit: the low 16 bits */
  int16_t UpperLevel;  /* of the answer's numbers */
  int16_t LowerLevel;
  char Reserved1[2];
  char ResultCode[24];
  char ResultAddress[40];
  char Reserved2[8];
  char ResultRestAddress[256];
  char ResultKana[64];
  char ResultKataKana[64];
  char ResultZip[16];
  char Lon[32];
  char Lat[32];
  char Tag[128]; /* at most 126 bytes */
} GeoItem;

/* The geocoding data set that answered: its folder, note and identifier.
 * Present when Folder is not empty.  The library keeps the one of the last
 * NVX_RVWS_GeoInvoke answer that carried one; the address searches write
 * theirs into the caller's record. */
typedef struct GeoInfo {
  char Folder[260];
  char Reserved[12];
  char Note[256];
  char GeoID[64];
} GeoInfo;

/* Parameters of the address searches, sent with each: datum, coordinate
 * format and search flag. */
typedef struct AddressSearchParam {
  int32_t Datum;
  int32_t CoordinateFormat;
  int32_t SearchFlag;
} AddressSearchParam;

/* One address of the address hierarchy, as the answers give it: its level
 * and the levels above and below it, address code, address, readings,
 * postal code and coordinates. */
typedef struct GeoAddressItem {
  int32_t AddressLevel;
  int32_t UpperAddressLevel;
  int32_t LowerAddressLevel;
  char Reserved1[4];
  char AddressCode[24];
  char Reserved2[8];
  char Address[256];
  char Kana[64];
  char KataKana[64];
  char Zip[16];
  char Lon[32];
  char Lat[32];
} GeoAddressItem;

/* The items of the address searches.  The caller fills what is searched
 * (below, per item); every other field, Tag included, goes out empty, and
 * the answer's items are written over the caller's array position by
 * position.  A search text that fills its whole field (no NUL in its first
 * W-1 bytes) first has the run of blanks at its end turned into NULs, in
 * the caller's own record: SearchAddress, the SearchAddressCode of
 * SearchAddressCodeItem, SearchLon, SearchLat and SearchZip. */

/* Item of the search by address text (NVX_KPWS_SearchAddress).  Caller:
 * SearchAddress and AddressLevel.  Answer: AddressLevel, AddressCode,
 * AnalyzedAddress, RestAddress, Lon, Lat, FullAddress and Tag. */
typedef struct SearchAddressItem {
  char SearchAddress[256];
  int32_t AddressLevel;
  char Reserved[4];
  char AddressCode[24];
  char AnalyzedAddress[256];
  char RestAddress[256];
  char Lon[32];
  char Lat[32];
  char FullAddress[256];
  char Tag[128];
} SearchAddressItem;

/* Item of the full-address construction (NVX_KPWS_CreateFullAddressByCd).
 * Caller: SearchAddressCode (sent as written, without the trim above) and
 * AddressLevel.  Answer: AddressLevel, AddressCode, FullAddress, its parts
 * PrefAddress to OtherAddress, and Tag. */
typedef struct CreateFullAddressByCodeItem {
  char SearchAddressCode[24];
  int32_t AddressLevel;
  char Reserved1[4];
  char AddressCode[24];
  char Reserved2[8];
  char FullAddress[256];
  char PrefAddress[256];
  char CityAddress[256];
  char StreetAddress[256];
  char BlockAddress[256];
  char HouseAddress[256];
  char OtherAddress[256];
  char Tag[128];
} CreateFullAddressByCodeItem;

/* Item of the search by address code (NVX_KPWS_SearchAddressCd).  Caller:
 * SearchAddressCode.  Answer: AddressItem and Tag. */
typedef struct SearchAddressCodeItem {
  char SearchAddressCode[24];
  char Reserved[8];
  struct GeoAddressItem AddressItem;
  char Tag[128];
} SearchAddressCodeItem;

/* Item of the nearest-address search (NVX_KPWS_GetNearestAddress).  Caller:
 * SearchLon, SearchLat and Distance.  Answer: FullAddress, AddressItem (kept
 * as it is when the answer has none), Distance and Tag. */
typedef struct GetNearestAddressItem {
  char SearchLon[32];
  char SearchLat[32];
  char FullAddress[128];
  char Reserved[128];
  struct GeoAddressItem AddressItem;
  double Distance; /* sent with six decimals */
  char Tag[128];
} GetNearestAddressItem;

/* Item of the postal-code search (NVX_KPWS_SearchZip).  Caller: SearchZip
 * and AddressLevel.  Answer: AddressLevel, AddressCode, FullAddress, Lon,
 * Lat and Tag. */
typedef struct SearchZipItem {
  char SearchZip[16];
  char AddressCode[24];
  int32_t AddressLevel;
  char Reserved[4];
  char FullAddress[256];
  char Lon[32];
  char Lat[32];
  char Tag[128];
} SearchZipItem;

/* One address of a postal code (NVX_KPWS_EnumAddressByZip), filled from the
 * answer: level, address code, full address, postal code and coordinates. */
typedef struct ZipItem {
  int32_t AddressLevel;
  char Reserved[4];
  char AddressCode[24];
  char FullAddress[256];
  char Zip[16];
  char Lon[32];
  char Lat[32];
} ZipItem;

/* ------------------------------------------------------------------------ */
/* Library, last error and message boxes                                    */
/*                                                                          */
/* The last-error store holds the code and message of the last failure of   */
/* any function, from any thread, until the next failure replaces it; no    */
/* success clears it (the second trap above).  Before any failure the code  */
/* is 0 and the message empty.  The NVX_RVWS_ readers show an OK box first; */
/* the NVX_KPWS_ readers do not.  None of these sets a code.                */
/* ------------------------------------------------------------------------ */

/* The version of the loaded library: the KOLVARIN_VERSION it was built with
 * (2600 for 2.6.0). */
NVX_API int NVX_RVWS_GetLibVersion(void);

/* The code of the last failure (0 before any), after an OK box. */
NVX_API int NVX_RVWS_LastErrorCode(void);
/* Copies the last failure's message and its NUL (at most 512 bytes in all;
 * nothing after the NUL is touched) into out, after an OK box.  Returns the
 * code, or -1 when out is null. */
NVX_API int NVX_RVWS_LastErrorMessage(char *out);
/* The code of the last failure (0 before any), without a message box. */
NVX_API int NVX_KPWS_LastErrorCode(void);
/* As NVX_RVWS_LastErrorMessage, without a message box. */
NVX_API int NVX_KPWS_LastErrorMessage(char *out);

/* Answers a message box.  text and caption are UTF-8; buttons is 0 for OK
 * alone, 1 for OK and Cancel; context is the pointer given with the
 * handler.  Return 1 for OK and 2 for Cancel (any other value counts as
 * OK).  It runs on the calling thread with the library lock held, and may
 * call the library. */
typedef int (*NVX_MessageBoxHandler)(const char *text, const char *caption, int buttons,
                                     void *context);
/* Installs the message-box handler and its context; a null handler restores
 * the default, which answers OK at once and never blocks
 * (KOLVARIN_MESSAGEBOX=stderr also prints each box to standard error,
 * KOLVARIN_MESSAGEBOX=cancel answers Cancel to OK-and-Cancel boxes).  Boxes
 * come from the CSV saves (OK and Cancel, before replacing a file) and, as
 * OK boxes, from NVX_RVWS_LastErrorCode, NVX_RVWS_LastErrorMessage,
 * NVX_KPWS_SearchAddress and the NVX_RVWS_SetProxy functions. */
NVX_API void NVX_SetMessageBoxHandler(NVX_MessageBoxHandler handler, void *context);

/* ------------------------------------------------------------------------ */
/* Identity, generic parameters, locations and result lists                 */
/*                                                                          */
/* The location list is the input of CalcRoute, CalcOptRoute,               */
/* CalcStraightLine, CalcOneWay3, CalcOneWay4 and NVX_RVWS_Invoke, which    */
/* write the answer's figures back into it.  A Get of one entry checks the  */
/* list, then the index (from 0), then out; a Get of the whole list checks  */
/* out, then the list, and needs room for as many records as the Count      */
/* function gives.                                                          */
/* ------------------------------------------------------------------------ */

/* Copies the distance identity into out.  1, or 0 with NVX_ERR_GET_ENVIRON
 * (1201) when out is null. */
NVX_API int NVX_RVWS_GetEnviron(Environ *out);
/* Sets the distance and the geocoding identity to copies of in.  1, or 0
 * with NVX_ERR_SET_ENVIRON (1202) when in is null (nothing changes). */
NVX_API int NVX_RVWS_SetEnviron(Environ *in);
/* Copies the generic command parameters into out.  1, or 0 with
 * NVX_ERR_GET_PARAM (1311) when out is null. */
NVX_API int NVX_RVWS_GetParam(Param *out);
/* Stores a copy of in as the generic command parameters.  1, or 0 with
 * NVX_ERR_SET_PARAM (1312) when in is null (nothing changes). */
NVX_API int NVX_RVWS_SetParam(Param *in);

/* The number of locations in the list. */
NVX_API int NVX_RVWS_GetLocsCount(void);
/* Copies every location into out[0..count-1].  1, or 0 with
 * NVX_ERR_GET_LOCS (1401) for a null out, NVX_ERR_NO_LOC (1412) for an
 * empty list. */
NVX_API int NVX_RVWS_GetLocs(Loc *out);
/* Replaces the list by copies of in[0..n-1]; n <= 0 empties it.  1, or 0
 * with NVX_ERR_SET_LOCS (1402) for a null in (the list is unchanged), or
 * NVX_ERR_ADD_LOC (1421) when memory ran out (the list then holds the
 * locations copied before). */
NVX_API int NVX_RVWS_SetLocs(Loc *in, int n);
/* Empties the location list; returns 1. */
NVX_API int NVX_RVWS_ClearLocs(void);
/* Copies location `index` into out.  1, or 0 with NVX_ERR_NO_LOC (1412)
 * for an empty list, NVX_ERR_LOC_INDEX (1413) for an index out of range,
 * NVX_ERR_GET_LOC (1411) for a null out. */
NVX_API int NVX_RVWS_GetLoc(Loc *out, int index);
/* Appends a copy of in.  Returns the new count, or -1 with NVX_ERR_ADD_LOC
 * (1421) for a null in or when memory ran out. */
NVX_API int NVX_RVWS_AddLoc(Loc *in);

/* Location files.  A path is code page 932 text.  The saves write one line
 * per location, fields separated by commas, each line ended by CR LF; an
 * empty list gives an empty file.  Before replacing an existing file they
 * ask in an OK-and-Cancel box.  A line whose text is not valid code page
 * 932 is not written: the save goes on with the others and then fails with
 * its write code.  A save writes a new file beside the old one and puts it
 * in place only when every line is on disk: when writing fails (a full
 * disk, say) the old file stays as it was.  A symbolic link stays a link;
 * the file it leads to is replaced, keeping its permissions.  Loading reads
 * regular files only: a device, a FIFO or a directory fails at once with
 * the open code. */

/* Writes every location as a 15-column line: Node, Lon, Lat, Time, DSec,
 * Dist, HighwayTime, HighwayDSec, HighwayDist, Toll_SS, Toll_S, Toll_M,
 * Toll_L, Toll_LL, Tag.  1, or 0 with NVX_ERR_LOCS_SAVE_CANCELLED (1901)
 * when replacing was cancelled, NVX_ERR_LOCS_SAVE_OPEN (1902) for a null,
 * empty or invalid path or a file that could not be opened,
 * NVX_ERR_LOCS_SAVE_WRITE (1903) when a line was not written. */
NVX_API int NVX_RVWS_SaveLocsbyCSV(const char *path);
/* Replaces the locations by the lines of a file.  Fields are separated by
 * commas, blanks or tabs (a run of them counts as one), so no field is
 * empty or holds a blank.  Every line must have as many fields as the
 * first, and at least 4; the first four become Node, Lon, Lat and Tag, cut
 * to their widths (Tag to 126 bytes), and any others are ignored (a
 * 15-column file thus gives Time as Tag).  Returns the new count, or -1
 * with NVX_ERR_LOC_LOAD_MISSING (1921) when there is no such file,
 * NVX_ERR_LOC_LOAD_OPEN (1922) for a null or invalid path, a directory or a
 * file that could not be opened, NVX_ERR_LOC_LOAD_READ (1923) when reading
 * failed or a text is not code page 932, NVX_ERR_LOC_LOAD_COLUMNS (1924)
 * for a line with another number of fields (its message names the line).
 * The list is emptied once the file is open: after a later failure it holds
 * the lines before the failing one. */
NVX_API int NVX_RVWS_LoadLocationbyCSV(const char *path);
/* Writes every location as a 4-column line: Node, Lon, Lat, Tag.  1, or 0
 * with NVX_ERR_LOC_SAVE_CANCELLED (1911), NVX_ERR_LOC_SAVE_OPEN (1912) or
 * NVX_ERR_LOC_SAVE_WRITE (1913), as for NVX_RVWS_SaveLocsbyCSV. */
NVX_API int NVX_RVWS_SaveLocationbyCSV(const char *path);

/* Results of the last calculation or generic command: points, route nodes,
 * toll sections and the network description.  Each calculation and
 * NVX_RVWS_Invoke clears them before it sends. */

/* The number of points of the last result: shape points of a route, or
 * polygon points of an area. */
NVX_API int NVX_RVWS_GetPntsCount(void);
/* Copies every point into out[0..count-1].  1, or 0 with NVX_ERR_GET_PNTS
 * (1501) for a null out, NVX_ERR_NO_PNT (1512) when there is none. */
NVX_API int NVX_RVWS_GetPnts(Pnt *out);
/* Copies point `index` into out.  1, or 0 with NVX_ERR_NO_PNT (1512) when
 * there is none, NVX_ERR_PNT_INDEX (1513) for an index out of range,
 * NVX_ERR_GET_PNT (1511) for a null out. */
NVX_API int NVX_RVWS_GetPnt(Pnt *out, int index);
/* The number of route nodes of the last result. */
NVX_API int NVX_RVWS_GetRnsCount(void);
/* Copies every route node into out[0..count-1].  1, or 0 with
 * NVX_ERR_GET_RNS (1601) for a null out, NVX_ERR_NO_RN (1612) when there is
 * none. */
NVX_API int NVX_RVWS_GetRns(Rn *out);
/* Copies route node `index` into out.  1, or 0 with NVX_ERR_NO_RN (1612)
 * when there is none, NVX_ERR_RN_INDEX (1613) for an index out of range,
 * NVX_ERR_GET_RN (1611) for a null out. */
NVX_API int NVX_RVWS_GetRn(Rn *out, int index);
/* The number of toll-road sections of the last result. */
NVX_API int NVX_RVWS_GetTrdsCount(void);
/* Copies every toll-road section into out[0..count-1].  1, or 0 with
 * NVX_ERR_GET_TRDS (1701) for a null out, NVX_ERR_NO_TRD (1712) when there
 * is none. */
NVX_API int NVX_RVWS_GetTrds(Trd *out);
/* Copies toll-road section `index` into out.  1, or 0 with NVX_ERR_NO_TRD
 * (1712) when there is none, NVX_ERR_TRD_INDEX (1713) for an index out of
 * range, NVX_ERR_GET_TRD (1711) for a null out. */
NVX_API int NVX_RVWS_GetTrd(Trd *out, int index);
/* Copies the network description of the last result into out.  1, or 0
 * with NVX_ERR_GET_NWINFO (1801) for a null out, NVX_ERR_NO_NWINFO (1811)
 * when the last result named none. */
NVX_API int NVX_RVWS_GetNWInfo(NWInfo *out);

/* Generic distance command.  Sends `command` with the generic parameters
 * and the location list, with the distance identity to its WSURL.  A
 * command containing one of the command words CALCROUTE, CALCOPTROUTE,
 * CALCAREA, GETNETWORKINFO, GETNEARESTNODE or ENUMNEARNODE (anywhere in the
 * text, case-sensitive) is sent as a distance-service command; any other
 * as a geocoding-service command, to the same WSURL.  A command containing
 * ENUMNEARNODE empties the location list first, and every command clears
 * the previous results.
 * From an accepted answer (its result contains "true") it stores the
 * parameters, the locations (the list becomes the answer's when it carries
 * any), points, route nodes, toll sections and network; an identity in the
 * answer must be readable but does not replace the stored one.
 * resultMessage (256 bytes, may be null) receives the service's message
 * (at most 254 bytes), even when the command is refused.  1 on success; 0
 * with NVX_ERR_INVOKE (1111) on any failure: a null command, the exchange
 * (whose own code is not kept), a refused or unreadable answer, or no
 * memory. */
NVX_API int NVX_RVWS_Invoke(const char *command, char *resultMessage);

/* ------------------------------------------------------------------------ */
/* Parameter records of the calculations                                    */
/*                                                                          */
/* One stored record per kind of calculation, zero at load: CRParam for     */
/* CalcRoute and CalcOptRoute, CSLParam for CalcStraightLine, CAParam,      */
/* CA2Param and CA3Param for CalcArea to CalcArea3, COWParam to COW4Param   */
/* for CalcOneWay to CalcOneWay4.  Get zeroes out and copies the stored     */
/* record into it; Set stores a copy of in.  Both return 1, or 0 with the   */
/* code given when the pointer is null (nothing changes).                   */
/* ------------------------------------------------------------------------ */

NVX_API int NVX_RVWS_GetCRParam(CRParam *out);     /* NVX_ERR_GET_CR_PARAM, 4361 */
NVX_API int NVX_RVWS_SetCRParam(CRParam *in);      /* NVX_ERR_SET_CR_PARAM, 4362 */
NVX_API int NVX_RVWS_GetCSLParam(CSLParam *out);   /* NVX_ERR_GET_CSL_PARAM, 4371 */
NVX_API int NVX_RVWS_SetCSLParam(CSLParam *in);    /* NVX_ERR_SET_CSL_PARAM, 4372 */
NVX_API int NVX_RVWS_GetCAParam(CAParam *out);     /* NVX_ERR_GET_CA_PARAM, 4301 */
NVX_API int NVX_RVWS_SetCAParam(CAParam *in);      /* NVX_ERR_SET_CA_PARAM, 4302 */
NVX_API int NVX_RVWS_GetCA2Param(CA2Param *out);   /* NVX_ERR_GET_CA2_PARAM, 4321 */
NVX_API int NVX_RVWS_SetCA2Param(CA2Param *in);    /* NVX_ERR_SET_CA2_PARAM, 4322 */
NVX_API int NVX_RVWS_GetCA3Param(CA3Param *out);   /* NVX_ERR_GET_CA3_PARAM, 4341 */
NVX_API int NVX_RVWS_SetCA3Param(CA3Param *in);    /* NVX_ERR_SET_CA3_PARAM, 4342 */
NVX_API int NVX_RVWS_GetCOWParam(COWParam *out);   /* NVX_ERR_GET_COW_PARAM, 4311 */
NVX_API int NVX_RVWS_SetCOWParam(COWParam *in);    /* NVX_ERR_SET_COW_PARAM, 4312 */
NVX_API int NVX_RVWS_GetCOW2Param(COW2Param *out); /* NVX_ERR_GET_COW2_PARAM, 4331 */
NVX_API int NVX_RVWS_SetCOW2Param(COW2Param *in);  /* NVX_ERR_SET_COW2_PARAM, 4332 */
NVX_API int NVX_RVWS_GetCOW3Param(COW3Param *out); /* NVX_ERR_GET_COW3_PARAM, 4351 */
NVX_API int NVX_RVWS_SetCOW3Param(COW3Param *in);  /* NVX_ERR_SET_COW3_PARAM, 4352 */
NVX_API int NVX_RVWS_GetCOW4Param(COW4Param *out); /* NVX_ERR_GET_COW4_PARAM, 4371 */
NVX_API int NVX_RVWS_SetCOW4Param(COW4Param *in);  /* NVX_ERR_SET_COW4_PARAM, 4372 */

/* ------------------------------------------------------------------------ */
/* Calculations                                                             */
/*                                                                          */
/* Each sends its parameter record, and its list where it has one, with the */
/* distance identity to its WSURL, and stores what the answer carries.      */
/*  - Empty list: returns 0 with the empty-list code; nothing is sent and   */
/*    the previous results are kept (the first trap above).                 */
/*  - Otherwise the previous results are cleared before sending: points,    */
/*    route nodes, toll sections, per-destination toll sections, NWInfo and */
/*    GeoInfo.                                                              */
/*  - 0 on success.  The answer's destinations are written over the list    */
/*    position by position, figures included (any beyond the list are       */
/*    dropped), and when the answer carried any, the list is cut to their   */
/*    number.                                                               */
/*  - -1 when the exchange fails (the last error holds the exchange's code, */
/*    5000 to 5212, with the status in its message) or the answer cannot be */
/*    read (the operation's code); what was read before stays written.      */
/*  - The service's own result when it is a number other than 0, with the   */
/*    operation's code set; a result that reads as 0 without being "0"      */
/*    (such as "00") returns 0 with nothing read and no code set.           */
/*    CalcOptRoute instead accepts any result containing a 0 and returns -1 */
/*    with its code for any other.                                          */
/*  - 0 with the operation's code when memory ran out.                      */
/* The area calculations send no list, so they have no empty-list code.     */
/* ------------------------------------------------------------------------ */

/* Route through the locations in list order (CRParam); stores points,
 * route nodes, toll sections and NWInfo.  NVX_ERR_CALC_ROUTE (4201),
 * NVX_ERR_CALC_ROUTE_EMPTY (4202). */
NVX_API int NVX_RVWS_CalcRoute(void);
/* Optimised route through the locations (CRParam): the list comes back in
 * the service's order; stores as NVX_RVWS_CalcRoute.
 * NVX_ERR_CALC_OPT_ROUTE (4211), NVX_ERR_CALC_OPT_ROUTE_EMPTY (4212). */
NVX_API int NVX_RVWS_CalcOptRoute(void);
/* Straight-line figures over the locations (CSLParam); stores points and
 * NWInfo.  NVX_ERR_CALC_STRAIGHT_LINE (4221),
 * NVX_ERR_CALC_STRAIGHT_LINE_EMPTY (4222). */
NVX_API int NVX_RVWS_CalcStraightLine(void);
/* Reachable area around the start point of CAParam, stored as polygon
 * points (NVX_RVWS_GetPnts) and NWInfo.  NVX_ERR_CALC_AREA (4001). */
NVX_API int NVX_RVWS_CalcArea(void);
/* As NVX_RVWS_CalcArea with CA2Param, whose PolygonDetail is replaced by
 * the value the answer echoes.  NVX_ERR_CALC_AREA2 (4011). */
NVX_API int NVX_RVWS_CalcArea2(void);
/* As NVX_RVWS_CalcArea with CA3Param, whose PolygonDetail is replaced by
 * the value the answer echoes.  NVX_ERR_CALC_AREA3 (4021). */
NVX_API int NVX_RVWS_CalcArea3(void);
/* Figures from the start point of COWParam to every geocoded destination
 * (the GeoLoc list); stores NWInfo.  NVX_ERR_CALC_ONE_WAY (4101),
 * NVX_ERR_CALC_ONE_WAY_EMPTY (4102). */
NVX_API int NVX_RVWS_CalcOneWay(void);
/* As NVX_RVWS_CalcOneWay with COW2Param (the GeoLoc list).
 * NVX_ERR_CALC_ONE_WAY2 (4111), NVX_ERR_CALC_ONE_WAY2_EMPTY (4112). */
NVX_API int NVX_RVWS_CalcOneWay2(void);
/* Figures from the start point of COW3Param to every location (the Loc
 * list); stores NWInfo.  NVX_ERR_CALC_ONE_WAY3 (4121),
 * NVX_ERR_CALC_ONE_WAY3_EMPTY (4122). */
NVX_API int NVX_RVWS_CalcOneWay3(void);
/* As NVX_RVWS_CalcOneWay3 with COW4Param (the Loc list), and the toll
 * sections of each destination (NVX_RVWS_GetCOW4Trd); it stores no points,
 * route nodes or overall toll sections.  NVX_ERR_CALC_ONE_WAY4 (4131),
 * NVX_ERR_CALC_ONE_WAY4_EMPTY (4132). */
NVX_API int NVX_RVWS_CalcOneWay4(void);
/* Toll section `section` of destination `destination` (both from 0) of the
 * last NVX_RVWS_CalcOneWay4: 1 when it exists (copied into out unless out
 * is null), else 0.  Never sets the last error. */
NVX_API int NVX_RVWS_GetCOW4Trd(Trd *out, int destination, int section);

/* ------------------------------------------------------------------------ */
/* Geocoded destinations of the one-way calculations                        */
/*                                                                          */
/* The GeoLoc list is the input of CalcOneWay and CalcOneWay2, which write  */
/* the answer's figures back into it.  The Get functions check as the       */
/* location list's do.                                                      */
/* ------------------------------------------------------------------------ */

/* The number of geocoded destinations. */
NVX_API int NVX_RVWS_GetGeoLocsCount(void);
/* Copies every destination into out[0..count-1].  1, or 0 with
 * NVX_ERR_GET_GEO_LOCS (4401) for a null out, NVX_ERR_NO_GEO_LOC (4412) for
 * an empty list. */
NVX_API int NVX_RVWS_GetGeoLocs(GeoLoc *out);
/* Replaces the list by copies of in[0..n-1]; n <= 0 empties it.  1, or 0
 * with NVX_ERR_SET_GEO_LOCS (4402) for a null in (the list is unchanged),
 * or NVX_ERR_ADD_GEO_LOC (4421) when memory ran out (the list then holds
 * the destinations copied before). */
NVX_API int NVX_RVWS_SetGeoLocs(GeoLoc *in, int n);
/* Empties the destination list; returns 1. */
NVX_API int NVX_RVWS_ClearGeoLocs(void);
/* Copies destination `index` into out.  1, or 0 with NVX_ERR_NO_GEO_LOC
 * (4412) for an empty list, NVX_ERR_GEO_LOC_INDEX (4413) for an index out
 * of range, NVX_ERR_GET_GEO_LOC (4411) for a null out. */
NVX_API int NVX_RVWS_GetGeoLoc(GeoLoc *out, int index);
/* Appends a copy of in.  Returns the new count, or -1 with
 * NVX_ERR_ADD_GEO_LOC (4421) for a null in or when memory ran out. */
NVX_API int NVX_RVWS_AddGeoLoc(GeoLoc *in);

/* ------------------------------------------------------------------------ */
/* Generic geocoding command: identity, parameters, items, data set         */
/*                                                                          */
/* NVX_RVWS_GeoInvoke sends the geocoding parameters and the item table     */
/* with the geocoding identity, and stores the answer's items and data-set  */
/* description.  The table holds at most 10000 items.                       */
/* ------------------------------------------------------------------------ */

/* Copies the geocoding identity into out.  1, or 0 with
 * NVX_ERR_GET_GEO_ENVIRON (2201) when out is null. */
NVX_API int NVX_RVWS_GetGeoEnviron(Environ *out);
/* Sets the geocoding identity alone to a copy of in.  1, or 0 with
 * NVX_ERR_SET_GEO_ENVIRON (2202) when in is null (nothing changes). */
NVX_API int NVX_RVWS_SetGeoEnviron(Environ *in);
/* Copies the geocoding parameters into out.  1, or 0 with
 * NVX_ERR_GET_GEO_PARAM (2301) when out is null. */
NVX_API int NVX_RVWS_GetGeoParam(GeoParam *out);
/* Stores a copy of in as the geocoding parameters.  1, or 0 with
 * NVX_ERR_SET_GEO_PARAM (2302) when in is null (nothing changes). */
NVX_API int NVX_RVWS_SetGeoParam(GeoParam *in);
/* The number of items in the table (at most 10000). */
NVX_API int NVX_RVWS_GetGeoItemsCount(void);
/* Empties the item table and gives its memory back; returns 1. */
NVX_API int NVX_RVWS_ClearGeoItems(void);
/* Copies item `index` into out.  1, or 0 with NVX_ERR_GET_GEO_ITEMS (2401)
 * for an index out of range (an empty table included), NVX_ERR_GET_GEO_ITEM
 * (2411) for a null out. */
NVX_API int NVX_RVWS_GetGeoItem(GeoItem *out, int index);
/* Appends a copy of in.  Returns the new count, or -1 with
 * NVX_ERR_ADD_GEO_ITEM (2421) for a null in, when the table already holds
 * 10000 items, or when memory ran out. */
NVX_API int NVX_RVWS_AddGeoItem(GeoItem *in);
/* Copies the data-set description of the last NVX_RVWS_GeoInvoke answer
 * that carried one.  1, or 0 with NVX_ERR_GET_GEO_INFO (2901) for a null
 * out, NVX_ERR_NO_GEO_INFO (2911) when there is none (each calculation and
 * NVX_RVWS_Invoke clears it). */
NVX_API int NVX_RVWS_GetGeoInfo(GeoInfo *out);
/* Copies every item into out[0..count-1].  1, or 0 with
 * NVX_ERR_GET_GEO_ITEMS (2401) for a null out, NVX_ERR_NO_GEO_ITEM (2412)
 * for an empty table. */
NVX_API int NVX_RVWS_GetGeoItems(GeoItem *out);

/* Sends `command` with the geocoding parameters and the item table, with
 * the geocoding identity to its WSURL.  A command containing "ENUM" empties
 * the table first.  The command is sent as a geocoding-service command
 * unless it contains one of the distance command words (see
 * NVX_RVWS_Invoke), which make it a distance-service command to the same
 * WSURL.  From an accepted answer (its result
 * contains "true") the table becomes the answer's items (the first 10000)
 * and the answer's GeoInfo, when it carries one, replaces the stored one.
 * message (256 bytes, may be null) receives the service's message (at most
 * 254 bytes), even when the command is refused; an answer without a
 * message is unreadable.  1 on success; 0 with NVX_ERR_GEO_INVOKE (2111)
 * on any failure: the exchange (whose own code is not kept), a refused or
 * unreadable answer, or no memory; -1 with 2111 for a null command. */
NVX_API int NVX_RVWS_GeoInvoke(const char *command, char *message);

/* ------------------------------------------------------------------------ */
/* Administration service and service messages                              */
/*                                                                          */
/* Discovery: NVX_RVWS_GetUsableNWInfosCount lists the networks the account */
/* may use; NVX_RVWS_GetUsableRVServer replaces the distance identity by    */
/* the server of one of them, and NVX_RVWS_GetUsableGeoServer the geocoding */
/* identity by the geocoding server.  The discovery and account requests    */
/* go with the distance identity (the geocoding one for                     */
/* GetUsableGeoServer), send its Host empty, and need a result that         */
/* contains "true".  The service messages go with the identity of their     */
/* service, Host included.                                                  */
/* ------------------------------------------------------------------------ */

/* Asks for the networks the account may use and keeps the first 100 for
 * NVX_RVWS_GetUsableNWInfo.  Returns their number (at most 100); 0 with
 * NVX_ERR_USABLE_NWINFOS_COUNT (1051) when no network could be read (none
 * listed, one unreadable, the result not accepted, or no memory); -1 with
 * the exchange's code (5000 to 5212) when the exchange fails.  After either
 * failure no network can be read. */
NVX_API int NVX_RVWS_GetUsableNWInfosCount(void);
/* Copies network `index` (0 to count-1) of the last
 * NVX_RVWS_GetUsableNWInfosCount into out.  1, or 0 with
 * NVX_ERR_USABLE_NWINFO (1061) for a null out or an index out of range. */
NVX_API int NVX_RVWS_GetUsableNWInfo(NWInfo *out, int index);
/* Sends `network` (one from NVX_RVWS_GetUsableNWInfo: its two flags and
 * NWIDs go out, Folder and Note empty) and replaces the distance identity
 * by the server the answer names, so that later distance calls go there;
 * an answer naming none keeps the identity.  1, or 0 with
 * NVX_ERR_USABLE_RV_SERVER (1071) for a null network or any failure, a
 * failed exchange included. */
NVX_API int NVX_RVWS_GetUsableRVServer(NWInfo *network);
/* Asks the administration service at the geocoding identity's WSURL for
 * the geocoding server and replaces the geocoding identity by it; an
 * answer naming none keeps the identity.  1, or 0 with
 * NVX_ERR_USABLE_GEO_SERVER (2001) on any failure, a failed exchange
 * included. */
NVX_API int NVX_RVWS_GetUsableGeoServer(void);
/* Asks for the account information and writes the fields the answer
 * carries into out; other bytes keep their contents, and out is untouched
 * on failure.  1, or 0 with NVX_ERR_USER_INFORMATION (3001) for a null out
 * or any failure, a failed exchange included. */
NVX_API int NVX_RVWS_GetUserInformation(UserInformation *out);
/* Service message `number` of the distance service, asked with the
 * distance identity, into out (a 512-byte buffer: at most 510 bytes of
 * text and its NUL).  1, or 0 with NVX_ERR_RVWS_MESSAGE (4501) for a null
 * out or an unreadable answer, or with the exchange's code (5000 to 5212)
 * when the exchange fails; out is untouched on failure. */
NVX_API int NVX_RVWS_GetRVWSMessage(int number, char *out);
/* As NVX_RVWS_GetRVWSMessage for the geocoding service, asked with the
 * geocoding identity; NVX_ERR_KPWS_MESSAGE (4502). */
NVX_API int NVX_KPWS_GetKPWSMessage(int number, char *out);

/* ------------------------------------------------------------------------ */
/* Address searches                                                         */
/*                                                                          */
/* Each uses the caller's identity, parameters, arrays and GeoInfo, sends   */
/* one request to the identity's WSURL and keeps nothing in the library;    */
/* GeoInfo is replaced by the answer's when the answer carries one.         */
/* Returns:                                                                 */
/*  - 0 on success;                                                         */
/*  - the exchange's code (5000 to 5212, also set as the last error) when   */
/*    the exchange fails;                                                   */
/*  - otherwise the search's code is set and -1 is returned (bad arguments, */
/*    or an answer that cannot be read), or the service's result when it    */
/*    is a number other than 0.  The Enum searches return their failure     */
/*    code instead of -1, and their capacity code when the answer holds     */
/*    more addresses than capacity (*count then holds the number needed,    */
/*    and no item is written);                                              */
/*  - 0 with the search's code set when memory ran out.                     */
/* A result that reads as 0 without being "0" (such as "00") returns 0 with */
/* nothing read and no code set.  Bad arguments: a null environ, param or   */
/* info; a null code, postal code or count pointer; a negative count or     */
/* capacity; a null array with a count or capacity above 0.  No answer      */
/* makes the library write beyond count or capacity; an answer that cannot  */
/* be read may leave the items before the failing one written.  Texts of    */
/* the caller's records are read up to their width - 1 bytes.               */
/* ------------------------------------------------------------------------ */

/* Analyses the address texts of items[0..count-1], sending
 * searchAddressLevel as the search's address level, and writes the results
 * into the items.  First shows an OK box with the first item's
 * SearchAddress, even when the arguments are bad.  NVX_ERR_SEARCH_ADDRESS
 * (2500). */
NVX_API int NVX_KPWS_SearchAddress(Environ *environ, AddressSearchParam *param,
                                   int searchAddressLevel, int count, SearchAddressItem *items,
                                   GeoInfo *info);
/* The full addresses, and their parts, of the address codes of
 * items[0..count-1], written into the items.  NVX_ERR_CREATE_FULL_ADDRESS
 * (2502). */
NVX_API int NVX_KPWS_CreateFullAddressByCd(Environ *environ, AddressSearchParam *param, int count,
                                           CreateFullAddressByCodeItem *items, GeoInfo *info);
/* The address records of the address codes of items[0..count-1], written
 * into the items.  NVX_ERR_SEARCH_ADDRESS_CODE (2501). */
NVX_API int NVX_KPWS_SearchAddressCd(Environ *environ, AddressSearchParam *param, int count,
                                     SearchAddressCodeItem *items, GeoInfo *info);
/* The number of addresses one level below addressCode, into *count.
 * NVX_ERR_COUNT_LOWER_ADDRESS (2503). */
NVX_API int NVX_KPWS_CountLowerAddressByCd(Environ *environ, AddressSearchParam *param,
                                           const char *addressCode, int *count, GeoInfo *info);
/* The addresses one level below addressCode: their number into *count, and
 * the addresses into items[0..*count-1] when they fit capacity.
 * NVX_ERR_ENUM_LOWER_ADDRESS (2504); NVX_ERR_ENUM_LOWER_ADDRESS_CAPACITY
 * (2505) when capacity is too small. */
NVX_API int NVX_KPWS_EnumLowerAddressByCd(Environ *environ, AddressSearchParam *param,
                                          const char *addressCode, int capacity,
                                          GeoAddressItem *items, int *count, GeoInfo *info);
/* The nearest address to each position of items[0..count-1], with its
 * distance, written into the items.  NVX_ERR_NEAREST_ADDRESS (2506). */
NVX_API int NVX_KPWS_GetNearestAddress(Environ *environ, AddressSearchParam *param, int count,
                                       GetNearestAddressItem *items, GeoInfo *info);
/* The addresses of the postal codes of items[0..count-1], written into the
 * items.  NVX_ERR_SEARCH_ZIP (2507). */
NVX_API int NVX_KPWS_SearchZip(Environ *environ, AddressSearchParam *param, int count,
                               SearchZipItem *items, GeoInfo *info);
/* The number of addresses of postal code zip, into *count.
 * NVX_ERR_COUNT_ADDRESS_BY_ZIP (2508). */
NVX_API int NVX_KPWS_CountAddressByZip(Environ *environ, AddressSearchParam *param, const char *zip,
                                       int *count, GeoInfo *info);
/* The addresses of postal code zip: their number into *count, and the
 * addresses into items[0..*count-1] when they fit capacity.
 * NVX_ERR_ENUM_ADDRESS_BY_ZIP (2509); NVX_ERR_ENUM_ADDRESS_BY_ZIP_CAPACITY
 * (2510) when capacity is too small. */
NVX_API int NVX_KPWS_EnumAddressByZip(Environ *environ, AddressSearchParam *param, const char *zip,
                                      int capacity, ZipItem *items, int *count, GeoInfo *info);

/* ------------------------------------------------------------------------ */
/* Proxy and time-out configuration                                         */
/*                                                                          */
/* At load the proxy settings come from section [PROXY] of Kolvarin.ini in  */
/* the library's directory (Setting, AutoScriptURL, Server, Port, UserName, */
/* Password) and the time-outs from the system settings file (600000 ms     */
/* each when absent).  These functions change them for the rest of the      */
/* process, never write a file, and set no failure code.                    */
/* Setting bits: 1 use a proxy (clear: connect directly); 2, with bit 1:    */
/* the first of bits 4, 8 and 16 that is set chooses the mode, and with     */
/* none the named proxy Server:Port is used (bit 2 clear: the machine's     */
/* default configuration); 4 the user's Internet settings; 8 automatic      */
/* discovery; 16 the configuration script at AutoScriptURL; 32 no effect.   */
/* UserName and Password go to a proxy that asks for credentials.  Texts    */
/* longer than 2047 UTF-16 units are cut.  Port texts are read as strtol    */
/* with base 0 would read them (0x hexadecimal, a leading 0 octal).         */
/* ------------------------------------------------------------------------ */

/* Changes nothing.  Shows three OK boxes (its name, server, userName);
 * returns 0 when server, userName and password are all non-null, else -1.
 * The second argument is ignored. */
NVX_API int NVX_RVWS_SetProxy(const char *server, const char *unused, const char *userName,
                              const char *password);
/* Sets the named proxy server:port with credentials (Setting becomes 35:
 * bits 1, 2 and 32).  Shows an OK box with its name, then, once stored,
 * server, port and userName in three more (never the password).  1, or 0
 * when an argument is null (nothing changes). */
NVX_API int NVX_RVWS_SetProxy2(const char *server, const char *port, const char *userName,
                               const char *password);
/* As NVX_RVWS_SetProxy2 with a single OK box, its name, shown first. */
NVX_API int NVX_RVWS_SetProxy3(const char *server, const char *port, const char *userName,
                               const char *password);
/* Sets Setting to `setting`, and each other field (AutoScriptURL, Server,
 * Port, UserName, Password) whose argument is not null; a null argument
 * keeps its field.  Returns 0. */
NVX_API int NVX_RVWS_SetProxyInfoA(int setting, const char *autoScriptUrl, const char *server,
                                   const char *port, const char *userName, const char *password);
/* As NVX_RVWS_SetProxyInfoA with UTF-16 texts.  Returns 0. */
NVX_API int NVX_RVWS_SetProxyInfoW(int setting, const NVX_Char16 *autoScriptUrl,
                                   const NVX_Char16 *server, const NVX_Char16 *port,
                                   const NVX_Char16 *userName, const NVX_Char16 *password);
/* As NVX_RVWS_SetProxyInfoA.  Returns 0. */
NVX_API int NVX_RVWS_SetProxyInfo2(int setting, const char *autoScriptUrl, const char *server,
                                   const char *port, const char *userName, const char *password);
/* Sets the connect, send and receive time-outs in milliseconds (0: no
 * limit).  0, or -1 when any is negative (nothing changes). */
NVX_API int NVX_RVWS_SetTimeout(int connectMs, int sendMs, int receiveMs);
/* Bounds the whole of every exchange, whatever its progress: a server that
 * keeps sending a byte now and then never trips the time-outs above, and
 * would otherwise hold the call, and the library's lock, for ever.  totalMs
 * in milliseconds; 0: no bound; -1: the default, the sum of the connect,
 * send and receive time-outs (no bound when one of them is 0).  An exchange
 * that outlasts it ends as a receive time-out: NVX_ERR_NO_RESPONSE (5006),
 * or NVX_ERR_BROKEN_BODY (5008) once the answer has begun, with the status
 * 12002.  Overrides TotalTimeout of section CONNECTION of Kolvarin.ini.  0,
 * or -1 for a value below -1 (nothing changes). */
NVX_API int NVX_RVWS_SetTotalTimeout(int totalMs);
/* The largest answer body an exchange takes, in bytes; 0: the default,
 * 268435456 (256 MiB; the largest answers of the service are a few
 * megabytes).  A larger answer, announced or arriving, ends the exchange as
 * NVX_ERR_BROKEN_BODY (5008) with the status 12152, and memory grows only
 * with what arrived.  Overrides MaxAnswerSize of section CONNECTION of
 * Kolvarin.ini.  0, or -1 for a negative value (nothing changes). */
NVX_API int NVX_RVWS_SetMaxAnswerSize(int bytes);

/* Keeps the connection to the service, and its TLS session, from one
 * exchange to the next to the same host, port and proxy (on = 1), or sends
 * every request on a connection of its own, closed after its answer (on = 0,
 * the default).  One connection is kept; a request to another host, port or
 * proxy replaces it.  A request is never sent twice, since the service
 * counts every request: a kept connection the server closed before the
 * request went out is replaced by a new one, but once any byte of the
 * request went out a connection that dies ends the call as
 * NVX_ERR_NO_RESPONSE (5006) with the status 12030, and the request is not
 * sent again.  The request's bytes are the same either way.  Overrides
 * KeepAlive of section CONNECTION of Kolvarin.ini.  0, or -1 for a value
 * other than 0 and 1 (nothing changes). */
NVX_API int NVX_RVWS_SetKeepAlive(int on);
/* Asks for compressed answers (on = 1): every request then also carries the
 * header "Accept-Encoding: gzip, deflate", and a gzip or deflate answer is
 * decoded.  NVX_RVWS_SetMaxAnswerSize bounds the decoded answer; one that
 * decodes to more, or cannot be decoded, ends the exchange as
 * NVX_ERR_BROKEN_BODY (5008) with the status 12152.  Off by default (on =
 * 0): the requests carry the services' headers and no others.  Overrides
 * Compression of section CONNECTION of Kolvarin.ini.  0, or -1 for a value
 * other than 0 and 1 (nothing changes). */
NVX_API int NVX_RVWS_SetCompression(int on);

/* ------------------------------------------------------------------------ */
/* Watching the exchanges: trace and progress                               */
/*                                                                          */
/* Both handlers run on the calling thread, in the middle of an exchange,   */
/* with the library lock held.  They may not call the library: an exported  */
/* function called from a handler's thread while the handler runs does      */
/* nothing, stores NVX_ERR_CALLED_FROM_HANDLER (4900) and returns its        */
/* failure value (as when its arguments are refused; the void functions     */
/* simply return); NVX_RVWS_GetLibVersion alone still answers.  The         */
/* exchange goes on.  A call from another thread waits for the lock until   */
/* the exchange has ended, so a handler must never wait for such a call.    */
/* ------------------------------------------------------------------------ */

/* What a trace event tells; every exchange sends them in this order. */
enum NVX_TraceKind {
  NVX_TRACE_CALL = 1,          /* the operation and the URL, "CalcRoute http://host:80/path" */
  NVX_TRACE_PROXY = 2,         /* the proxy chosen and why: the Setting, the mode, the sources
                                  used (the stage value of the status codes), a script's answer */
  NVX_TRACE_CONNECTION = 3,    /* a new connection, or the kept one used again */
  NVX_TRACE_REQUEST_HEAD = 4,  /* a request line with its headers, as sent (a CONNECT to a proxy
                                  too; a request sent again to a proxy that asked for
                                  credentials gives another) */
  NVX_TRACE_REQUEST_BODY = 5,  /* the request's body, after its head */
  NVX_TRACE_RESPONSE_HEAD = 6, /* a status line with its headers, as received */
  NVX_TRACE_RESPONSE_BODY = 7, /* the answer's body (decoded), or what came of it */
  NVX_TRACE_STATUS = 8,        /* how the exchange ended: "status 200", or "error 12002 ..." */
  NVX_TRACE_TIMING = 9,        /* the milliseconds of each phase: resolve, connect, tls, send,
                                  wait (for the first byte), receive, read (the answer into
                                  records), total */
  NVX_TRACE_RESULT = 10        /* the code the call ends with and its message, or "ok" */
};

/* One trace event.  text is UTF-8 and NUL-terminated, length bytes long
 * (without the NUL); it lives only while the handler runs.  Secrets never
 * appear in it: the account's UUID, the proxy password and the value of
 * every Authorization and Proxy-Authorization header are written as "****"
 * (the scheme of an authorization header is kept). */
typedef struct NVX_TraceEvent {
  int kind; /* an NVX_TraceKind */
  const char *text;
  size_t length;
} NVX_TraceEvent;

/* Receives the trace events of every exchange, with the context given. */
typedef void (*NVX_TraceHandler)(const NVX_TraceEvent *event, void *context);
/* Installs the trace handler and its context.  A null handler restores the
 * default: none, or the library's own trace when the environment variable
 * KOLVARIN_TRACE was set when the library was loaded: "stderr" writes the
 * events readably to standard error, a file path appends them to that file
 * (created readable and writable by its owner alone; a symbolic link is not
 * followed; when it cannot be opened nothing is traced, silently).  Without
 * a handler, nothing of the trace is made. */
NVX_API void NVX_SetTraceHandler(NVX_TraceHandler handler, void *context);

/* Called while an exchange runs: at least once a second, and whenever bytes
 * go out or come in.  sent and toSend count the bytes of the request's body;
 * received counts the bytes of the answer's body received so far (as they
 * came, before any decoding), expected its length as announced by the
 * server, or -1 when none was announced.  Return 0 to go on; any other value
 * cancels the call: the exchange ends at once and the call fails as its
 * failed exchanges do, with the status 12017 (the exchange codes: the send
 * codes, NVX_ERR_SEND_DIRECT and the like, before the request went out;
 * NVX_ERR_NO_RESPONSE while the answer is awaited; NVX_ERR_BROKEN_BODY once
 * it has begun), leaving the results as any failed call leaves them.  The
 * functions that report a failed exchange with their own code (the generic
 * commands, the server discovery, the account information) do so here
 * too. */
typedef int (*NVX_ProgressHandler)(long long sent, long long toSend, long long received,
                                   long long expected, void *context);
/* Installs the progress handler and its context; null removes it. */
NVX_API void NVX_SetProgressHandler(NVX_ProgressHandler handler, void *context);

#ifdef __cplusplus
} /* extern "C" */
#endif

/* The layout assertions of the records above. */
#include "kolvarin_layout.h"

#endif /* KOLVARIN_H */
