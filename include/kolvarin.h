/*
 * kolvarin.h - the C interface of libkolvarin, the client library of the
 * road-distance and geocoding service.
 *
 * Conventions that hold for every function below:
 *
 *  - Text: every char* text crossing this interface is NUL-terminated code
 *    page 932 (Shift-JIS) text, whatever the process locale.  The one
 *    exception is NVX_RVWS_SetProxyInfoW, which takes UTF-16 (char16_t).
 *    Message-box texts given to an NVX_MessageBoxHandler are UTF-8.
 *  - Records: the caller allocates every record and array; the library copies
 *    records in and out and never keeps a caller's pointer.  A text field of
 *    width W receives at most W-1 bytes (Tag fields at most 126); a cut never
 *    leaves half of a double-byte character behind.  Set and Add functions
 *    may change the caller's record: a text field that fills its whole width
 *    without a terminator has its trailing blanks replaced by NULs first.
 *    Reserved areas are never read and are zero in every record written.
 *  - Results: accessors and Get/Set functions return 1 on success and 0 on
 *    failure; list appends return the new count or -1.  Every failure stores
 *    a code and a Japanese message in the last-error store (read with
 *    NVX_KPWS_LastErrorCode / NVX_KPWS_LastErrorMessage); a success never
 *    clears it.
 *  - Threads: every function takes one process-wide recursive lock, so calls
 *    from several threads are safe and run one at a time.  A message-box
 *    handler may call the library itself.
 *  - State: the library keeps one process-wide state from load to unload;
 *    there are no handles.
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
/* NVX_KPWS_LastErrorMessage returns.  Numbers never change and are never   */
/* reused.  4371 and 4372 belong to two parameter records each (the message */
/* tells them apart).                                                       */
/* ------------------------------------------------------------------------ */

enum NVX_ErrorCode {
  /* Server discovery, account information and service messages. */
  NVX_ERR_USABLE_NWINFOS_COUNT = 1051,  /* no usable network could be read */
  NVX_ERR_USABLE_NWINFO = 1061,         /* null out, or no network at that index */
  NVX_ERR_USABLE_RV_SERVER = 1071,      /* the distance server was not discovered */
  NVX_ERR_USABLE_GEO_SERVER = 2001,     /* the geocoding server was not discovered */
  NVX_ERR_USER_INFORMATION = 3001,      /* account information not received */
  NVX_ERR_RVWS_MESSAGE = 4501,          /* distance service message not received */
  NVX_ERR_KPWS_MESSAGE = 4502,          /* geocoding service message not received */

  /* The generic commands. */
  NVX_ERR_INVOKE = 1111,     /* NVX_RVWS_Invoke failed, whatever the stage */
  NVX_ERR_GEO_INVOKE = 2111, /* NVX_RVWS_GeoInvoke failed, whatever the stage */

  /* Distance identity, parameters, locations and result lists. */
  NVX_ERR_GET_ENVIRON = 1201, /* null out */
  NVX_ERR_SET_ENVIRON = 1202, /* null in */
  NVX_ERR_GET_PARAM = 1311,   /* null out */
  NVX_ERR_SET_PARAM = 1312,   /* null in */
  NVX_ERR_GET_LOCS = 1401,    /* null out */
  NVX_ERR_SET_LOCS = 1402,    /* null in */
  NVX_ERR_GET_LOC = 1411,     /* null out */
  NVX_ERR_NO_LOC = 1412,      /* the location list is empty */
  NVX_ERR_LOC_INDEX = 1413,   /* no location at that index */
  NVX_ERR_ADD_LOC = 1421,     /* null in, or no memory for one more */
  NVX_ERR_GET_PNTS = 1501,    /* null out */
  NVX_ERR_GET_PNT = 1511,     /* null out */
  NVX_ERR_NO_PNT = 1512,      /* the last result has no shape point */
  NVX_ERR_PNT_INDEX = 1513,   /* no shape point at that index */
  NVX_ERR_GET_RNS = 1601,     /* null out */
  NVX_ERR_GET_RN = 1611,      /* null out */
  NVX_ERR_NO_RN = 1612,       /* the last result has no route node */
  NVX_ERR_RN_INDEX = 1613,    /* no route node at that index */
  NVX_ERR_GET_TRDS = 1701,    /* null out */
  NVX_ERR_GET_TRD = 1711,     /* null out */
  NVX_ERR_NO_TRD = 1712,      /* the last result has no toll section */
  NVX_ERR_TRD_INDEX = 1713,   /* no toll section at that index */
  NVX_ERR_GET_NWINFO = 1801,  /* null out */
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
  NVX_ERR_GET_GEO_ENVIRON = 2201, /* null out */
  NVX_ERR_SET_GEO_ENVIRON = 2202, /* null in */
  NVX_ERR_GET_GEO_PARAM = 2301,   /* null out */
  NVX_ERR_SET_GEO_PARAM = 2302,   /* null in */
  NVX_ERR_GET_GEO_ITEMS = 2401,   /* null out, or no item at that index */
  NVX_ERR_GET_GEO_ITEM = 2411,    /* null out */
  NVX_ERR_NO_GEO_ITEM = 2412,     /* the item table is empty */
  NVX_ERR_ADD_GEO_ITEM = 2421,    /* null in, or the table is full */
  NVX_ERR_GET_GEO_INFO = 2901,    /* null out */
  NVX_ERR_NO_GEO_INFO = 2911,     /* no data-set description */

  /* Address searches. */
  NVX_ERR_SEARCH_ADDRESS = 2500,
  NVX_ERR_SEARCH_ADDRESS_CODE = 2501,
  NVX_ERR_CREATE_FULL_ADDRESS = 2502,
  NVX_ERR_COUNT_LOWER_ADDRESS = 2503,
  NVX_ERR_ENUM_LOWER_ADDRESS = 2504,
  NVX_ERR_ENUM_LOWER_ADDRESS_CAPACITY = 2505, /* more addresses than capacity */
  NVX_ERR_NEAREST_ADDRESS = 2506,
  NVX_ERR_SEARCH_ZIP = 2507,
  NVX_ERR_COUNT_ADDRESS_BY_ZIP = 2508,
  NVX_ERR_ENUM_ADDRESS_BY_ZIP = 2509,
  NVX_ERR_ENUM_ADDRESS_BY_ZIP_CAPACITY = 2510, /* more addresses than capacity */

  /* Calculations: the operation failed, or its list was empty. */
  NVX_ERR_CALC_AREA = 4001,
  NVX_ERR_CALC_AREA2 = 4011,
  NVX_ERR_CALC_AREA3 = 4021,
  NVX_ERR_CALC_ONE_WAY = 4101,
  NVX_ERR_CALC_ONE_WAY_EMPTY = 4102,
  NVX_ERR_CALC_ONE_WAY2 = 4111,
  NVX_ERR_CALC_ONE_WAY2_EMPTY = 4112,
  NVX_ERR_CALC_ONE_WAY3 = 4121,
  NVX_ERR_CALC_ONE_WAY3_EMPTY = 4122,
  NVX_ERR_CALC_ONE_WAY4 = 4131,
  NVX_ERR_CALC_ONE_WAY4_EMPTY = 4132,
  NVX_ERR_CALC_ROUTE = 4201,
  NVX_ERR_CALC_ROUTE_EMPTY = 4202,
  NVX_ERR_CALC_OPT_ROUTE = 4211,
  NVX_ERR_CALC_OPT_ROUTE_EMPTY = 4212,
  NVX_ERR_CALC_STRAIGHT_LINE = 4221,
  NVX_ERR_CALC_STRAIGHT_LINE_EMPTY = 4222,

  /* Parameter records of the calculations: a null pointer. */
  NVX_ERR_GET_CA_PARAM = 4301,
  NVX_ERR_SET_CA_PARAM = 4302,
  NVX_ERR_GET_COW_PARAM = 4311,
  NVX_ERR_SET_COW_PARAM = 4312,
  NVX_ERR_GET_CA2_PARAM = 4321,
  NVX_ERR_SET_CA2_PARAM = 4322,
  NVX_ERR_GET_COW2_PARAM = 4331,
  NVX_ERR_SET_COW2_PARAM = 4332,
  NVX_ERR_GET_CA3_PARAM = 4341,
  NVX_ERR_SET_CA3_PARAM = 4342,
  NVX_ERR_GET_COW3_PARAM = 4351,
  NVX_ERR_SET_COW3_PARAM = 4352,
  NVX_ERR_GET_CR_PARAM = 4361,
  NVX_ERR_SET_CR_PARAM = 4362,
  NVX_ERR_GET_CSL_PARAM = 4371,
  NVX_ERR_SET_CSL_PARAM = 4372,
  NVX_ERR_GET_COW4_PARAM = 4371, /* shares its number with NVX_ERR_GET_CSL_PARAM */
  NVX_ERR_SET_COW4_PARAM = 4372, /* shares its number with NVX_ERR_SET_CSL_PARAM */

  /* Geocoded destinations of the one-way calculations. */
  NVX_ERR_GET_GEO_LOCS = 4401,  /* null out */
  NVX_ERR_SET_GEO_LOCS = 4402,  /* null in */
  NVX_ERR_GET_GEO_LOC = 4411,   /* null out */
  NVX_ERR_NO_GEO_LOC = 4412,    /* the destination list is empty */
  NVX_ERR_GEO_LOC_INDEX = 4413, /* no destination at that index */
  NVX_ERR_ADD_GEO_LOC = 4421,   /* null in, or no memory for one more */

  /* The exchange.  NVX_RVWS_TransportStatus-style details: the messages of
   * the send and status failures end with the HTTP status or the network
   * error number (12002 time-out, 12007 name not resolved, 12029 cannot
   * connect, 12030 connection aborted, 12152 invalid answer, 12175 TLS). */
  NVX_ERR_BAD_URL = 5000,           /* WSURL is no http or https URL */
  NVX_ERR_SESSION = 5001,           /* reserved: not produced on this platform */
  NVX_ERR_CONNECTION = 5002,        /* reserved: not produced on this platform */
  NVX_ERR_REQUEST = 5003,           /* reserved: not produced on this platform */
  NVX_ERR_NO_ENVELOPE = 5004,       /* the operation has no request envelope */
  NVX_ERR_NO_RESPONSE = 5006,       /* sent, but no answer came */
  NVX_ERR_STATUS_UNREADABLE = 5007, /* reserved: not produced on this platform */
  NVX_ERR_BROKEN_BODY = 5008,       /* status 200, but the body broke off */
  /* Sending failed; the code names the proxy mode in use. */
  NVX_ERR_SEND_DIRECT = 5010,                    /* no proxy */
  NVX_ERR_SEND_USER = 5011,                      /* user's settings, none set */
  NVX_ERR_SEND_USER_DETECT = 5012,               /* user's settings: detection */
  NVX_ERR_SEND_USER_SCRIPT = 5013,               /* user's settings: script */
  NVX_ERR_SEND_USER_PROXY = 5014,                /* user's settings: proxy */
  NVX_ERR_SEND_USER_DETECT_SCRIPT = 5015,        /* ... detection, script */
  NVX_ERR_SEND_USER_DETECT_PROXY = 5016,         /* ... detection, proxy */
  NVX_ERR_SEND_USER_SCRIPT_PROXY = 5017,         /* ... script, proxy */
  NVX_ERR_SEND_USER_DETECT_SCRIPT_PROXY = 5018,  /* ... all three */
  NVX_ERR_SEND_DISCOVERY = 5019,                 /* automatic discovery */
  NVX_ERR_SEND_SCRIPT = 5020,                    /* configuration script */
  NVX_ERR_SEND_NAMED_PROXY = 5021,               /* the named proxy */
  NVX_ERR_SEND_DEFAULT_PROXY = 5022,             /* the machine's default */
  /* The proxy could not be chosen; nothing was sent. */
  NVX_ERR_DEFAULT_PROXY = 5100, /* the machine's default could not be read */
  NVX_ERR_DISCOVERY = 5101,     /* a script was discovered but gave no answer */
  NVX_ERR_SCRIPT = 5102,        /* the configuration script gave no answer */
  NVX_ERR_NAMED_PROXY = 5103,   /* the named proxy has no server */
  /* The server or proxy answered with a status other than 200; the code
   * names the proxy sources that were used. */
  NVX_ERR_STATUS_DIRECT = 5200,                   /* no proxy, or a named one */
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
  NVX_ERR_STATUS_DEFAULT_PROXY = 5212             /* the machine's default */
};

/* ------------------------------------------------------------------------ */
/* Records of the distance service                                          */
/* ------------------------------------------------------------------------ */

/* Identity of the caller and endpoint of a service.  Requests are posted to
 * WSURL; Host and Port are only sent inside the request. */
typedef struct Environ {
  char UserID[64];
  char UUID[64];
  char HWUID[64]; /* stored and returned, sent empty */
  char WSURL[256];
  char Host[64];
  int32_t Port;
  char Reserved[12];
} Environ;

/* Parameters of the generic distance command. */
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

/* One location: input of the calculations and carrier of their figures. */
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

/* One shape point of a result. */
typedef struct Pnt {
  char Lon[32];
  char Lat[32];
} Pnt;

/* One route node of a result. */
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

/* One toll-road section of a result. */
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

/* Description of a road network; present when Folder is not empty. */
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

/* Parameters of route and optimised-route calculation. */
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

/* Parameters of straight-line calculation. */
typedef struct CSLParam {
  int32_t Datum;
  int32_t CoordinateFormat;
} CSLParam;

/* Start point given by address, code or coordinates (first generations). */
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

/* Start point given by coordinates and network node (later generations). */
typedef struct StartPnt {
  char Lon[32];
  char Lat[32];
  char Node[32];
} StartPnt;

/* Parameters of area calculation, first generation. */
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

/* Parameters of area calculation, second generation. */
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
  int32_t PolygonDetail;
  char Reserved2[8];
} CA2Param;

/* Parameters of area calculation, third generation. */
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
  int32_t PolygonDetail;
  char Reserved2[8];
} CA3Param;

/* Parameters of one-way calculation, first generation. */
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

/* Parameters of one-way calculation, second generation. */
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

/* Parameters of one-way calculation, third generation. */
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

/* Parameters of one-way calculation, fourth generation. */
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

/* A destination given by address or coordinates, with its one-way figures. */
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

/* Account information of the administration service. */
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

/* Parameters of the generic geocoding command. */
typedef struct GeoParam {
  int32_t Datum;
  int32_t CoordinateFormat;
  int32_t AddressLevel;
  int32_t SearchFlag;
  char SearchEnumString[256]; /* a single blank is stored as empty */
} GeoParam;

/* One search item of the generic geocoding command and its result. */
typedef struct GeoItem {
  char SearchString[256];
  int16_t ResultLevel;
  int16_t UpperLevel;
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

/* The geocoding data set that answered; present when Folder is not empty. */
typedef struct GeoInfo {
  char Folder[260];
  char Reserved[12];
  char Note[256];
  char GeoID[64];
} GeoInfo;

/* Parameters of the address searches. */
typedef struct AddressSearchParam {
  int32_t Datum;
  int32_t CoordinateFormat;
  int32_t SearchFlag;
} AddressSearchParam;

/* One address of the address hierarchy. */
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

/* Item of the search by address text. */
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

/* Item of the full-address construction from an address code. */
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

/* Item of the search by address code. */
typedef struct SearchAddressCodeItem {
  char SearchAddressCode[24];
  char Reserved[8];
  struct GeoAddressItem AddressItem;
  char Tag[128];
} SearchAddressCodeItem;

/* Item of the nearest-address search. */
typedef struct GetNearestAddressItem {
  char SearchLon[32];
  char SearchLat[32];
  char FullAddress[128];
  char Reserved[128];
  struct GeoAddressItem AddressItem;
  double Distance;
  char Tag[128];
} GetNearestAddressItem;

/* Item of the postal-code search. */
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

/* Item of the enumeration of the addresses of a postal code. */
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
/* ------------------------------------------------------------------------ */

/* Version of the library: 2600. */
NVX_API int NVX_RVWS_GetLibVersion(void);

/* Code of the last failure (0 before any); shows an OK box first. */
NVX_API int NVX_RVWS_LastErrorCode(void);
/* Copies the last failure's message (at most 512 bytes with its NUL) into
 * out after an OK box; returns the code, or -1 when out is null. */
NVX_API int NVX_RVWS_LastErrorMessage(char *out);
/* Code of the last failure, without a message box. */
NVX_API int NVX_KPWS_LastErrorCode(void);
/* As NVX_RVWS_LastErrorMessage, without a message box. */
NVX_API int NVX_KPWS_LastErrorMessage(char *out);

/* Answers a message box: text and caption are UTF-8; buttons 0 is OK alone,
 * 1 is OK and Cancel; returns 1 for OK and 2 for Cancel. */
typedef int (*NVX_MessageBoxHandler)(const char *text, const char *caption,
                                     int buttons, void *context);
/* Installs the message-box handler; null restores the default, which answers
 * OK at once (KOLVARIN_MESSAGEBOX=stderr prints each box to standard error,
 * KOLVARIN_MESSAGEBOX=cancel answers Cancel to OK-and-Cancel boxes). */
NVX_API void NVX_SetMessageBoxHandler(NVX_MessageBoxHandler handler,
                                      void *context);

/* ------------------------------------------------------------------------ */
/* Identity, generic parameters, locations and result lists                 */
/* ------------------------------------------------------------------------ */

/* Copies the distance identity to out.  Fails with 1201 when out is null. */
NVX_API int NVX_RVWS_GetEnviron(Environ *out);
/* Sets the distance and the geocoding identity from in.  1202 on null. */
NVX_API int NVX_RVWS_SetEnviron(Environ *in);
/* Copies the generic command parameters to out.  1311 on null. */
NVX_API int NVX_RVWS_GetParam(Param *out);
/* Sets the generic command parameters.  1312 on null. */
NVX_API int NVX_RVWS_SetParam(Param *in);

/* Number of locations. */
NVX_API int NVX_RVWS_GetLocsCount(void);
/* Copies every location to out[0..count-1].  1401 null out, 1412 empty. */
NVX_API int NVX_RVWS_GetLocs(Loc *out);
/* Replaces the list by in[0..n-1]; n <= 0 empties it.  1402 on null in. */
NVX_API int NVX_RVWS_SetLocs(Loc *in, int n);
/* Empties the location list; returns 1. */
NVX_API int NVX_RVWS_ClearLocs(void);
/* Copies location index.  1412 empty list, 1413 bad index, 1411 null out. */
NVX_API int NVX_RVWS_GetLoc(Loc *out, int index);
/* Appends a copy of in; returns the new count, or -1 with 1421. */
NVX_API int NVX_RVWS_AddLoc(Loc *in);

/* Writes every location as a 15-column CSV line; asks before replacing an
 * existing file.  1 on success, 0 with 1901 (cancelled), 1902, 1903. */
NVX_API int NVX_RVWS_SaveLocsbyCSV(const char *path);
/* Replaces the locations by the lines of a 4-column CSV file; returns the
 * new count, or -1 with 1921, 1922, 1923 or 1924. */
NVX_API int NVX_RVWS_LoadLocationbyCSV(const char *path);
/* Writes every location as a 4-column CSV line (Node, Lon, Lat, Tag); asks
 * before replacing an existing file.  1, or 0 with 1911, 1912, 1913. */
NVX_API int NVX_RVWS_SaveLocationbyCSV(const char *path);

/* Number of shape points of the last result. */
NVX_API int NVX_RVWS_GetPntsCount(void);
/* Copies every shape point.  1501 null out, 1512 empty. */
NVX_API int NVX_RVWS_GetPnts(Pnt *out);
/* Copies shape point index.  1512 empty, 1513 bad index, 1511 null out. */
NVX_API int NVX_RVWS_GetPnt(Pnt *out, int index);
/* Number of route nodes of the last result. */
NVX_API int NVX_RVWS_GetRnsCount(void);
/* Copies every route node.  1601 null out, 1612 empty. */
NVX_API int NVX_RVWS_GetRns(Rn *out);
/* Copies route node index.  1612 empty, 1613 bad index, 1611 null out. */
NVX_API int NVX_RVWS_GetRn(Rn *out, int index);
/* Number of toll-road sections of the last result. */
NVX_API int NVX_RVWS_GetTrdsCount(void);
/* Copies every toll-road section.  1701 null out, 1712 empty. */
NVX_API int NVX_RVWS_GetTrds(Trd *out);
/* Copies toll-road section index.  1712 empty, 1713 bad index, 1711 null. */
NVX_API int NVX_RVWS_GetTrd(Trd *out, int index);
/* Copies the network description of the last result.  1801 null out, 1811
 * when there is none. */
NVX_API int NVX_RVWS_GetNWInfo(NWInfo *out);

/* Generic distance command: sends command with the generic parameters and
 * the locations (emptied first for an ENUMNEARNODE command) and stores what
 * the answer carries: identity, parameters, locations, points, route nodes,
 * toll sections, network.  resultMessage (256 bytes, may be null) receives
 * the service's message.  1 on success, 0 with 1111 on any failure. */
NVX_API int NVX_RVWS_Invoke(const char *command, char *resultMessage);

/* ------------------------------------------------------------------------ */
/* Parameter records of the calculations                                    */
/* Get zeroes out and copies the stored record; Set stores a copy.  Both    */
/* return 1, or 0 with the code given when the pointer is null.             */
/* ------------------------------------------------------------------------ */

NVX_API int NVX_RVWS_GetCRParam(CRParam *out);   /* 4361 */
NVX_API int NVX_RVWS_SetCRParam(CRParam *in);    /* 4362 */
NVX_API int NVX_RVWS_GetCSLParam(CSLParam *out); /* 4371 */
NVX_API int NVX_RVWS_SetCSLParam(CSLParam *in);  /* 4372 */
NVX_API int NVX_RVWS_GetCAParam(CAParam *out);   /* 4301 */
NVX_API int NVX_RVWS_SetCAParam(CAParam *in);    /* 4302 */
NVX_API int NVX_RVWS_GetCA2Param(CA2Param *out); /* 4321 */
NVX_API int NVX_RVWS_SetCA2Param(CA2Param *in);  /* 4322 */
NVX_API int NVX_RVWS_GetCA3Param(CA3Param *out); /* 4341 */
NVX_API int NVX_RVWS_SetCA3Param(CA3Param *in);  /* 4342 */
NVX_API int NVX_RVWS_GetCOWParam(COWParam *out);   /* 4311 */
NVX_API int NVX_RVWS_SetCOWParam(COWParam *in);    /* 4312 */
NVX_API int NVX_RVWS_GetCOW2Param(COW2Param *out); /* 4331 */
NVX_API int NVX_RVWS_SetCOW2Param(COW2Param *in);  /* 4332 */
NVX_API int NVX_RVWS_GetCOW3Param(COW3Param *out); /* 4351 */
NVX_API int NVX_RVWS_SetCOW3Param(COW3Param *in);  /* 4352 */
NVX_API int NVX_RVWS_GetCOW4Param(COW4Param *out); /* 4371 */
NVX_API int NVX_RVWS_SetCOW4Param(COW4Param *in);  /* 4372 */

/* ------------------------------------------------------------------------ */
/* Calculations.  Each clears the previous results (NWInfo and GeoInfo       */
/* included), sends its parameter record (and its destination list), and    */
/* returns 0 on success.  Failures: 0 with the empty-list code when the     */
/* list is empty (nothing sent, previous results kept); -1 when the         */
/* exchange fails (the transport's code, 5000 and up) or the answer cannot  */
/* be read (the operation's failure code); the service's own result code    */
/* when it is not 0.  Figures are written back into the destinations, and   */
/* the list is cut to the number the answer carried.                        */
/* ------------------------------------------------------------------------ */

/* Route through Locs in list order (CRParam).  4201 failed, 4202 empty. */
NVX_API int NVX_RVWS_CalcRoute(void);
/* Optimised route; Locs takes the service's order.  4211, 4212. */
NVX_API int NVX_RVWS_CalcOptRoute(void);
/* Straight-line figures over Locs (CSLParam).  4221, 4222. */
NVX_API int NVX_RVWS_CalcStraightLine(void);
/* Reachable area from the start point, as polygon points (CAParam).  4001. */
NVX_API int NVX_RVWS_CalcArea(void);
/* As CalcArea with CA2Param; the echoed PolygonDetail is kept.  4011. */
NVX_API int NVX_RVWS_CalcArea2(void);
/* As CalcArea with CA3Param; the echoed PolygonDetail is kept.  4021. */
NVX_API int NVX_RVWS_CalcArea3(void);
/* Figures from the start point to every GeoLoc (COWParam).  4101, 4102. */
NVX_API int NVX_RVWS_CalcOneWay(void);
/* As CalcOneWay with COW2Param.  4111, 4112. */
NVX_API int NVX_RVWS_CalcOneWay2(void);
/* Figures from the start point to every Loc (COW3Param).  4121, 4122. */
NVX_API int NVX_RVWS_CalcOneWay3(void);
/* As CalcOneWay3 with COW4Param, plus toll sections per destination.
 * 4131, 4132. */
NVX_API int NVX_RVWS_CalcOneWay4(void);
/* Toll section `section` of destination `destination` of the last
 * CalcOneWay4: 1 when it exists (copied into out when out is not null),
 * else 0.  Never sets the last error. */
NVX_API int NVX_RVWS_GetCOW4Trd(Trd *out, int destination, int section);

/* ------------------------------------------------------------------------ */
/* Geocoded destinations of the one-way calculations                        */
/* ------------------------------------------------------------------------ */

/* Number of geocoded destinations. */
NVX_API int NVX_RVWS_GetGeoLocsCount(void);
/* Copies every destination to out[0..count-1].  4401 null out, 4412 empty. */
NVX_API int NVX_RVWS_GetGeoLocs(GeoLoc *out);
/* Replaces the list by in[0..n-1]; n <= 0 empties it.  4402 on null in. */
NVX_API int NVX_RVWS_SetGeoLocs(GeoLoc *in, int n);
/* Empties the destination list; returns 1. */
NVX_API int NVX_RVWS_ClearGeoLocs(void);
/* Copies destination index.  4412 empty, 4413 bad index, 4411 null out. */
NVX_API int NVX_RVWS_GetGeoLoc(GeoLoc *out, int index);
/* Appends a copy of in; returns the new count, or -1 with 4421. */
NVX_API int NVX_RVWS_AddGeoLoc(GeoLoc *in);

/* ------------------------------------------------------------------------ */
/* Generic geocoding command: identity, parameters, items, data set         */
/* ------------------------------------------------------------------------ */

/* Copies the geocoding identity to out.  2201 on null. */
NVX_API int NVX_RVWS_GetGeoEnviron(Environ *out);
/* Sets the geocoding identity alone.  2202 on null. */
NVX_API int NVX_RVWS_SetGeoEnviron(Environ *in);
/* Copies the geocoding parameters to out.  2301 on null. */
NVX_API int NVX_RVWS_GetGeoParam(GeoParam *out);
/* Sets the geocoding parameters.  2302 on null. */
NVX_API int NVX_RVWS_SetGeoParam(GeoParam *in);
/* Number of geocoding items (at most 10000). */
NVX_API int NVX_RVWS_GetGeoItemsCount(void);
/* Empties the item table; returns 1. */
NVX_API int NVX_RVWS_ClearGeoItems(void);
/* Copies item index.  2401 bad index, 2411 null out. */
NVX_API int NVX_RVWS_GetGeoItem(GeoItem *out, int index);
/* Appends a copy of in; returns the new count, or -1 with 2421 (null in or
 * 10000 items already). */
NVX_API int NVX_RVWS_AddGeoItem(GeoItem *in);
/* Copies the data-set description.  2901 null out, 2911 when there is none. */
NVX_API int NVX_RVWS_GetGeoInfo(GeoInfo *out);
/* Copies every item to out[0..count-1].  2401 null out, 2412 no items. */
NVX_API int NVX_RVWS_GetGeoItems(GeoItem *out);

/* Generic geocoding command with GeoParam and the items (emptied first for a
 * command containing "ENUM"); the answer's items replace the table position
 * by position and its GeoInfo replaces the stored one.  message (256 bytes,
 * may be null) receives the service's message.  1 on success, 0 with 2111 on
 * any failure, -1 with 2111 for a null command. */
NVX_API int NVX_RVWS_GeoInvoke(const char *command, char *message);

/* ------------------------------------------------------------------------ */
/* Administration service and service messages                              */
/* ------------------------------------------------------------------------ */

/* Asks for the networks the account may use: their number (at most 100),
 * 0 with 1051 when there is none or the answer cannot be read, -1 with the
 * transport's code when the exchange fails. */
NVX_API int NVX_RVWS_GetUsableNWInfosCount(void);
/* Copies usable network index of the last count.  1061 on failure. */
NVX_API int NVX_RVWS_GetUsableNWInfo(NWInfo *out, int index);
/* Replaces the distance identity by the server of the given network, so
 * that later calls go there.  1, or 0 with 1071. */
NVX_API int NVX_RVWS_GetUsableRVServer(NWInfo *network);
/* Replaces the geocoding identity by the geocoding server.  1, or 0 with
 * 2001. */
NVX_API int NVX_RVWS_GetUsableGeoServer(void);
/* Writes the account information the answer carries into out; other bytes
 * keep their contents.  1, or 0 with 3001 (out untouched). */
NVX_API int NVX_RVWS_GetUserInformation(UserInformation *out);
/* Service message `number` of the distance service into out (512 bytes; at
 * most 510 bytes of text).  1, or 0 with 4501 or the transport's code. */
NVX_API int NVX_RVWS_GetRVWSMessage(int number, char *out);
/* As NVX_RVWS_GetRVWSMessage for the geocoding service.  4502. */
NVX_API int NVX_KPWS_GetKPWSMessage(int number, char *out);

/* ------------------------------------------------------------------------ */
/* Address searches.  Each uses the caller's identity, parameters, arrays   */
/* and GeoInfo (filled from the answer when it carries one) and keeps       */
/* nothing.  0 on success; the transport's code (5000 and up) when the      */
/* exchange fails; otherwise the search's code is set and -1 (answer not    */
/* readable, or a null argument) or the service's result is returned.  The  */
/* Enum searches return their failure code instead of -1, and their         */
/* capacity code (count then holds the number needed) when the array is too */
/* small.  Lack of memory returns 0 with the search's code set.  No answer  */
/* makes the library write beyond count or capacity.  Texts of the caller's */
/* records are read up to their width - 1 bytes.                            */
/* ------------------------------------------------------------------------ */

/* Analyses address texts (shows an OK box with the first one).  2500. */
NVX_API int NVX_KPWS_SearchAddress(Environ *environ, AddressSearchParam *param,
                                   int searchAddressLevel, int count,
                                   SearchAddressItem *items, GeoInfo *info);
/* Full addresses of address codes.  2502. */
NVX_API int NVX_KPWS_CreateFullAddressByCd(Environ *environ,
                                           AddressSearchParam *param, int count,
                                           CreateFullAddressByCodeItem *items,
                                           GeoInfo *info);
/* Address records of address codes.  2501. */
NVX_API int NVX_KPWS_SearchAddressCd(Environ *environ, AddressSearchParam *param,
                                     int count, SearchAddressCodeItem *items,
                                     GeoInfo *info);
/* Number of addresses one level below a code, into *count.  2503. */
NVX_API int NVX_KPWS_CountLowerAddressByCd(Environ *environ,
                                           AddressSearchParam *param,
                                           const char *addressCode, int *count,
                                           GeoInfo *info);
/* The addresses one level below a code.  2504; 2505 when capacity is too
 * small. */
NVX_API int NVX_KPWS_EnumLowerAddressByCd(Environ *environ,
                                          AddressSearchParam *param,
                                          const char *addressCode, int capacity,
                                          GeoAddressItem *items, int *count,
                                          GeoInfo *info);
/* The nearest address to each position.  2506. */
NVX_API int NVX_KPWS_GetNearestAddress(Environ *environ, AddressSearchParam *param,
                                       int count, GetNearestAddressItem *items,
                                       GeoInfo *info);
/* Addresses of postal codes.  2507. */
NVX_API int NVX_KPWS_SearchZip(Environ *environ, AddressSearchParam *param,
                               int count, SearchZipItem *items, GeoInfo *info);
/* Number of addresses of a postal code, into *count.  2508. */
NVX_API int NVX_KPWS_CountAddressByZip(Environ *environ, AddressSearchParam *param,
                                       const char *zip, int *count, GeoInfo *info);
/* The addresses of a postal code.  2509; 2510 when capacity is too small. */
NVX_API int NVX_KPWS_EnumAddressByZip(Environ *environ, AddressSearchParam *param,
                                      const char *zip, int capacity,
                                      ZipItem *items, int *count, GeoInfo *info);

/* ------------------------------------------------------------------------ */
/* Proxy and time-out configuration                                         */
/* Setting bits: 1 use a proxy; 2 with bit 1: one of the modes below or the */
/* named proxy Server:Port (clear: the machine's default configuration);    */
/* 4 the user's Internet settings; 8 automatic discovery; 16 the script at  */
/* AutoScriptURL; 32 no effect.  Texts longer than 2047 UTF-16 units are    */
/* cut.  Port texts are read as strtol with base 0 (0x hex, 0 octal).       */
/* ------------------------------------------------------------------------ */

/* Changes nothing; shows three OK boxes.  0 when server, user name and
 * password are all given, else -1. */
NVX_API int NVX_RVWS_SetProxy(const char *server, const char *unused,
                              const char *userName, const char *password);
/* Named proxy (Setting 35) with credentials, shown in OK boxes.  1, or 0
 * when an argument is null (nothing changes). */
NVX_API int NVX_RVWS_SetProxy2(const char *server, const char *port,
                               const char *userName, const char *password);
/* As NVX_RVWS_SetProxy2 with a single OK box. */
NVX_API int NVX_RVWS_SetProxy3(const char *server, const char *port,
                               const char *userName, const char *password);
/* Sets Setting, and each other field whose argument is not null.  Returns 0. */
NVX_API int NVX_RVWS_SetProxyInfoA(int setting, const char *autoScriptUrl,
                                   const char *server, const char *port,
                                   const char *userName, const char *password);
/* As NVX_RVWS_SetProxyInfoA with UTF-16 texts.  Returns 0. */
NVX_API int NVX_RVWS_SetProxyInfoW(int setting, const NVX_Char16 *autoScriptUrl,
                                   const NVX_Char16 *server,
                                   const NVX_Char16 *port,
                                   const NVX_Char16 *userName,
                                   const NVX_Char16 *password);
/* As NVX_RVWS_SetProxyInfoA.  Returns 0. */
NVX_API int NVX_RVWS_SetProxyInfo2(int setting, const char *autoScriptUrl,
                                   const char *server, const char *port,
                                   const char *userName, const char *password);
/* Sets the three network time-outs in ms (0: no limit).  0, or -1 when any
 * is negative (nothing changes). */
NVX_API int NVX_RVWS_SetTimeout(int connectMs, int sendMs, int receiveMs);

#ifdef __cplusplus
} /* extern "C" */
#endif

/* ------------------------------------------------------------------------ */
/* Layout checks: these records cross the interface as they stand.          */
/* ------------------------------------------------------------------------ */

#define NVX_CHECK_SIZE(T, n) NVX_STATIC_ASSERT(sizeof(T) == (n), #T " size")
#define NVX_CHECK_AT(T, f, n) \
  NVX_STATIC_ASSERT(offsetof(T, f) == (n), #T "." #f " offset")

NVX_CHECK_SIZE(Environ, 528);
NVX_CHECK_AT(Environ, UserID, 0);
NVX_CHECK_AT(Environ, UUID, 64);
NVX_CHECK_AT(Environ, HWUID, 128);
NVX_CHECK_AT(Environ, WSURL, 192);
NVX_CHECK_AT(Environ, Host, 448);
NVX_CHECK_AT(Environ, Port, 512);
NVX_CHECK_AT(Environ, Reserved, 516);

NVX_CHECK_SIZE(Param, 176);
NVX_CHECK_AT(Param, Datum, 0);
NVX_CHECK_AT(Param, CoordinateFormat, 4);
NVX_CHECK_AT(Param, CalcKind, 8);
NVX_CHECK_AT(Param, NotUseHiway, 12);
NVX_CHECK_AT(Param, LocsOutput, 16);
NVX_CHECK_AT(Param, PntsOutput, 20);
NVX_CHECK_AT(Param, RnsOutput, 24);
NVX_CHECK_AT(Param, TrdsOutput, 28);
NVX_CHECK_AT(Param, CalcRoute_HighwayOutput, 32);
NVX_CHECK_AT(Param, CalcRoute_TollOutput, 36);
NVX_CHECK_AT(Param, CalcRoute_RouteKind, 40);
NVX_CHECK_AT(Param, Reserved1, 44);
NVX_CHECK_AT(Param, CalcArea_StartNode, 48);
NVX_CHECK_AT(Param, CalcArea_StartLon, 80);
NVX_CHECK_AT(Param, CalcArea_StartLat, 112);
NVX_CHECK_AT(Param, CalcArea_AreaKind, 144);
NVX_CHECK_AT(Param, CalcArea_Range, 148);
NVX_CHECK_AT(Param, CalcArea_PolygonLevel, 152);
NVX_CHECK_AT(Param, CalcArea_AreaDirection, 156);
NVX_CHECK_AT(Param, Reserved2, 160);

NVX_CHECK_SIZE(Loc, 272);
NVX_CHECK_AT(Loc, Node, 0);
NVX_CHECK_AT(Loc, Lon, 32);
NVX_CHECK_AT(Loc, Lat, 64);
NVX_CHECK_AT(Loc, Time, 96);
NVX_CHECK_AT(Loc, DSec, 100);
NVX_CHECK_AT(Loc, Dist, 104);
NVX_CHECK_AT(Loc, HighwayTime, 108);
NVX_CHECK_AT(Loc, HighwayDSec, 112);
NVX_CHECK_AT(Loc, HighwayDist, 116);
NVX_CHECK_AT(Loc, Toll_SS, 120);
NVX_CHECK_AT(Loc, Toll_S, 124);
NVX_CHECK_AT(Loc, Toll_M, 128);
NVX_CHECK_AT(Loc, Toll_L, 132);
NVX_CHECK_AT(Loc, Toll_LL, 136);
NVX_CHECK_AT(Loc, Reserved, 140);
NVX_CHECK_AT(Loc, Tag, 144);

NVX_CHECK_SIZE(Pnt, 64);
NVX_CHECK_AT(Pnt, Lon, 0);
NVX_CHECK_AT(Pnt, Lat, 32);

NVX_CHECK_SIZE(Rn, 224);
NVX_CHECK_AT(Rn, LocFlag, 0);
NVX_CHECK_AT(Rn, LinkFlag, 4);
NVX_CHECK_AT(Rn, Reserved1, 8);
NVX_CHECK_AT(Rn, NLCode, 16);
NVX_CHECK_AT(Rn, Name, 48);
NVX_CHECK_AT(Rn, Time, 112);
NVX_CHECK_AT(Rn, DSec, 116);
NVX_CHECK_AT(Rn, Dist, 120);
NVX_CHECK_AT(Rn, ICType, 124);
NVX_CHECK_AT(Rn, Toll_SS, 128);
NVX_CHECK_AT(Rn, Toll_S, 132);
NVX_CHECK_AT(Rn, Toll_M, 136);
NVX_CHECK_AT(Rn, Toll_L, 140);
NVX_CHECK_AT(Rn, Toll_LL, 144);
NVX_CHECK_AT(Rn, Reserved2, 148);
NVX_CHECK_AT(Rn, Lon, 160);
NVX_CHECK_AT(Rn, Lat, 192);

NVX_CHECK_SIZE(Trd, 288);
NVX_CHECK_AT(Trd, InRdName, 0);
NVX_CHECK_AT(Trd, InICName, 64);
NVX_CHECK_AT(Trd, OutRdName, 128);
NVX_CHECK_AT(Trd, OutICName, 192);
NVX_CHECK_AT(Trd, Toll_SS, 256);
NVX_CHECK_AT(Trd, Toll_S, 260);
NVX_CHECK_AT(Trd, Toll_M, 264);
NVX_CHECK_AT(Trd, Toll_L, 268);
NVX_CHECK_AT(Trd, Toll_LL, 272);
NVX_CHECK_AT(Trd, Dist, 276);
NVX_CHECK_AT(Trd, Reserved, 280);

NVX_CHECK_SIZE(NWInfo, 672);
NVX_CHECK_AT(NWInfo, Folder, 0);
NVX_CHECK_AT(NWInfo, Reserved1, 260);
NVX_CHECK_AT(NWInfo, Note, 272);
NVX_CHECK_AT(NWInfo, IsDetailExist, 528);
NVX_CHECK_AT(NWInfo, IsTollExist, 532);
NVX_CHECK_AT(NWInfo, Reserved2, 536);
NVX_CHECK_AT(NWInfo, NWID, 544);
NVX_CHECK_AT(NWInfo, NWID_WithoutSpeed, 608);

NVX_CHECK_SIZE(CRParam, 48);
NVX_CHECK_AT(CRParam, Datum, 0);
NVX_CHECK_AT(CRParam, CoordinateFormat, 4);
NVX_CHECK_AT(CRParam, CalcKind, 8);
NVX_CHECK_AT(CRParam, Transport, 12);
NVX_CHECK_AT(CRParam, PntsOutput, 16);
NVX_CHECK_AT(CRParam, RnsOutput, 20);
NVX_CHECK_AT(CRParam, TrdsOutput, 24);
NVX_CHECK_AT(CRParam, HighwayOutput, 28);
NVX_CHECK_AT(CRParam, TollOutput, 32);
NVX_CHECK_AT(CRParam, RouteKind, 36);
NVX_CHECK_AT(CRParam, Reserved, 40);

NVX_CHECK_SIZE(CSLParam, 8);
NVX_CHECK_AT(CSLParam, Datum, 0);
NVX_CHECK_AT(CSLParam, CoordinateFormat, 4);

NVX_CHECK_SIZE(StartGeoPnt, 704);
NVX_CHECK_AT(StartGeoPnt, SearchString, 0);
NVX_CHECK_AT(StartGeoPnt, GeoLevel, 256);
NVX_CHECK_AT(StartGeoPnt, Reserved, 260);
NVX_CHECK_AT(StartGeoPnt, AddrCode, 272);
NVX_CHECK_AT(StartGeoPnt, Address, 296);
NVX_CHECK_AT(StartGeoPnt, RestAddress, 336);
NVX_CHECK_AT(StartGeoPnt, ZipCode, 592);
NVX_CHECK_AT(StartGeoPnt, Lon, 608);
NVX_CHECK_AT(StartGeoPnt, Lat, 640);
NVX_CHECK_AT(StartGeoPnt, Node, 672);

NVX_CHECK_SIZE(StartPnt, 96);
NVX_CHECK_AT(StartPnt, Lon, 0);
NVX_CHECK_AT(StartPnt, Lat, 32);
NVX_CHECK_AT(StartPnt, Node, 64);

NVX_CHECK_SIZE(CAParam, 768);
NVX_CHECK_AT(CAParam, Datum, 0);
NVX_CHECK_AT(CAParam, CoordinateFormat, 4);
NVX_CHECK_AT(CAParam, CalcKind, 8);
NVX_CHECK_AT(CAParam, NotUseHiway, 12);
NVX_CHECK_AT(CAParam, PolygonKind, 16);
NVX_CHECK_AT(CAParam, Reserved1, 20);
NVX_CHECK_AT(CAParam, StartGeoPnt, 32);
NVX_CHECK_AT(CAParam, AreaKind, 736);
NVX_CHECK_AT(CAParam, AreaRange, 740);
NVX_CHECK_AT(CAParam, PolygonLevel, 744);
NVX_CHECK_AT(CAParam, DonutPolygonLevel, 748);
NVX_CHECK_AT(CAParam, AreaDirection, 752);
NVX_CHECK_AT(CAParam, Reserved2, 756);

NVX_CHECK_SIZE(CA2Param, 768);
NVX_CHECK_AT(CA2Param, Datum, 0);
NVX_CHECK_AT(CA2Param, CoordinateFormat, 4);
NVX_CHECK_AT(CA2Param, CalcKind, 8);
NVX_CHECK_AT(CA2Param, NotUseHiway, 12);
NVX_CHECK_AT(CA2Param, PolygonKind, 16);
NVX_CHECK_AT(CA2Param, Reserved1, 20);
NVX_CHECK_AT(CA2Param, StartGeoPnt, 32);
NVX_CHECK_AT(CA2Param, AreaKind, 736);
NVX_CHECK_AT(CA2Param, AreaRange, 740);
NVX_CHECK_AT(CA2Param, PolygonLevel, 744);
NVX_CHECK_AT(CA2Param, DonutPolygonLevel, 748);
NVX_CHECK_AT(CA2Param, AreaDirection, 752);
NVX_CHECK_AT(CA2Param, PolygonDetail, 756);
NVX_CHECK_AT(CA2Param, Reserved2, 760);

NVX_CHECK_SIZE(CA3Param, 160);
NVX_CHECK_AT(CA3Param, Datum, 0);
NVX_CHECK_AT(CA3Param, CoordinateFormat, 4);
NVX_CHECK_AT(CA3Param, CalcKind, 8);
NVX_CHECK_AT(CA3Param, Transport, 12);
NVX_CHECK_AT(CA3Param, PolygonKind, 16);
NVX_CHECK_AT(CA3Param, Reserved1, 20);
NVX_CHECK_AT(CA3Param, StartPnt, 32);
NVX_CHECK_AT(CA3Param, AreaKind, 128);
NVX_CHECK_AT(CA3Param, AreaRange, 132);
NVX_CHECK_AT(CA3Param, PolygonLevel, 136);
NVX_CHECK_AT(CA3Param, DonutPolygonLevel, 140);
NVX_CHECK_AT(CA3Param, AreaDirection, 144);
NVX_CHECK_AT(CA3Param, PolygonDetail, 148);
NVX_CHECK_AT(CA3Param, Reserved2, 152);

NVX_CHECK_SIZE(COWParam, 736);
NVX_CHECK_AT(COWParam, Datum, 0);
NVX_CHECK_AT(COWParam, CoordinateFormat, 4);
NVX_CHECK_AT(COWParam, CalcKind, 8);
NVX_CHECK_AT(COWParam, NotUseHiway, 12);
NVX_CHECK_AT(COWParam, StartGeoPnt, 16);
NVX_CHECK_AT(COWParam, AreaKind, 720);
NVX_CHECK_AT(COWParam, AreaRange, 724);
NVX_CHECK_AT(COWParam, AreaDirection, 728);
NVX_CHECK_AT(COWParam, Reserved, 732);

NVX_CHECK_SIZE(COW2Param, 752);
NVX_CHECK_AT(COW2Param, Datum, 0);
NVX_CHECK_AT(COW2Param, CoordinateFormat, 4);
NVX_CHECK_AT(COW2Param, CalcKind, 8);
NVX_CHECK_AT(COW2Param, NotUseHiway, 12);
NVX_CHECK_AT(COW2Param, StartGeoPnt, 16);
NVX_CHECK_AT(COW2Param, AreaKind, 720);
NVX_CHECK_AT(COW2Param, AreaRange, 724);
NVX_CHECK_AT(COW2Param, AreaDirection, 728);
NVX_CHECK_AT(COW2Param, HighwayOutput, 732);
NVX_CHECK_AT(COW2Param, TollOutput, 736);
NVX_CHECK_AT(COW2Param, Reserved, 740);

NVX_CHECK_SIZE(COW3Param, 144);
NVX_CHECK_AT(COW3Param, Datum, 0);
NVX_CHECK_AT(COW3Param, CoordinateFormat, 4);
NVX_CHECK_AT(COW3Param, CalcKind, 8);
NVX_CHECK_AT(COW3Param, Transport, 12);
NVX_CHECK_AT(COW3Param, StartPnt, 16);
NVX_CHECK_AT(COW3Param, AreaKind, 112);
NVX_CHECK_AT(COW3Param, AreaRange, 116);
NVX_CHECK_AT(COW3Param, AreaDirection, 120);
NVX_CHECK_AT(COW3Param, HighwayOutput, 124);
NVX_CHECK_AT(COW3Param, TollOutput, 128);
NVX_CHECK_AT(COW3Param, Reserved, 132);

NVX_CHECK_SIZE(COW4Param, 160);
NVX_CHECK_AT(COW4Param, Datum, 0);
NVX_CHECK_AT(COW4Param, CoordinateFormat, 4);
NVX_CHECK_AT(COW4Param, CalcKind, 8);
NVX_CHECK_AT(COW4Param, Transport, 12);
NVX_CHECK_AT(COW4Param, StartPnt, 16);
NVX_CHECK_AT(COW4Param, AreaKind, 112);
NVX_CHECK_AT(COW4Param, AreaRange, 116);
NVX_CHECK_AT(COW4Param, AreaDirection, 120);
NVX_CHECK_AT(COW4Param, HighwayOutput, 124);
NVX_CHECK_AT(COW4Param, TollOutput, 128);
NVX_CHECK_AT(COW4Param, PntsOutput, 132);
NVX_CHECK_AT(COW4Param, RnsOutput, 136);
NVX_CHECK_AT(COW4Param, TrdsOutput, 140);
NVX_CHECK_AT(COW4Param, RouteKind, 144);
NVX_CHECK_AT(COW4Param, Reserved, 148);

NVX_CHECK_SIZE(GeoLoc, 880);
NVX_CHECK_AT(GeoLoc, SearchString, 0);
NVX_CHECK_AT(GeoLoc, GeoLevel, 256);
NVX_CHECK_AT(GeoLoc, Reserved1, 260);
NVX_CHECK_AT(GeoLoc, AddrCode, 272);
NVX_CHECK_AT(GeoLoc, Address, 296);
NVX_CHECK_AT(GeoLoc, RestAddress, 336);
NVX_CHECK_AT(GeoLoc, ZipCode, 592);
NVX_CHECK_AT(GeoLoc, Node, 608);
NVX_CHECK_AT(GeoLoc, Lon, 640);
NVX_CHECK_AT(GeoLoc, Lat, 672);
NVX_CHECK_AT(GeoLoc, Time, 704);
NVX_CHECK_AT(GeoLoc, DSec, 708);
NVX_CHECK_AT(GeoLoc, Dist, 712);
NVX_CHECK_AT(GeoLoc, HighwayTime, 716);
NVX_CHECK_AT(GeoLoc, HighwayDSec, 720);
NVX_CHECK_AT(GeoLoc, HighwayDist, 724);
NVX_CHECK_AT(GeoLoc, Toll_SS, 728);
NVX_CHECK_AT(GeoLoc, Toll_S, 732);
NVX_CHECK_AT(GeoLoc, Toll_M, 736);
NVX_CHECK_AT(GeoLoc, Toll_L, 740);
NVX_CHECK_AT(GeoLoc, Toll_LL, 744);
NVX_CHECK_AT(GeoLoc, Reserved2, 748);
NVX_CHECK_AT(GeoLoc, Tag, 752);

NVX_CHECK_SIZE(UserInformation, 464);
NVX_CHECK_AT(UserInformation, MemberKind, 0);
NVX_CHECK_AT(UserInformation, ExpiryDate, 64);
NVX_CHECK_AT(UserInformation, CalcInterval, 128);
NVX_CHECK_AT(UserInformation, CalcRouteMaxLocs, 132);
NVX_CHECK_AT(UserInformation, CalcOptRouteMaxLocs, 136);
NVX_CHECK_AT(UserInformation, CalcAreaMaxTime, 140);
NVX_CHECK_AT(UserInformation, CalcAreaMaxDist, 144);
NVX_CHECK_AT(UserInformation, CalcAreaMaxLocs, 148);
NVX_CHECK_AT(UserInformation, GeoMaxAddressLevel, 152);
NVX_CHECK_AT(UserInformation, GeoInterval, 156);
NVX_CHECK_AT(UserInformation, GeoEnumInterval, 160);
NVX_CHECK_AT(UserInformation, GeoMaxLocs, 164);
NVX_CHECK_AT(UserInformation, CalcCount, 168);
NVX_CHECK_AT(UserInformation, MaxCalcCount, 172);
NVX_CHECK_AT(UserInformation, GeoCount, 176);
NVX_CHECK_AT(UserInformation, MaxGeoCount, 180);
NVX_CHECK_AT(UserInformation, Reserved, 184);
NVX_CHECK_AT(UserInformation, Expand_I32_1, 192);
NVX_CHECK_AT(UserInformation, Expand_I32_2, 196);
NVX_CHECK_AT(UserInformation, Expand_I32_3, 200);
NVX_CHECK_AT(UserInformation, Expand_I32_4, 204);
NVX_CHECK_AT(UserInformation, Expand_Str_1, 208);
NVX_CHECK_AT(UserInformation, Expand_Str_2, 272);
NVX_CHECK_AT(UserInformation, Expand_Str_3, 336);
NVX_CHECK_AT(UserInformation, Expand_Str_4, 400);

NVX_CHECK_SIZE(GeoParam, 272);
NVX_CHECK_AT(GeoParam, Datum, 0);
NVX_CHECK_AT(GeoParam, CoordinateFormat, 4);
NVX_CHECK_AT(GeoParam, AddressLevel, 8);
NVX_CHECK_AT(GeoParam, SearchFlag, 12);
NVX_CHECK_AT(GeoParam, SearchEnumString, 16);

NVX_CHECK_SIZE(GeoItem, 928);
NVX_CHECK_AT(GeoItem, SearchString, 0);
NVX_CHECK_AT(GeoItem, ResultLevel, 256);
NVX_CHECK_AT(GeoItem, UpperLevel, 258);
NVX_CHECK_AT(GeoItem, LowerLevel, 260);
NVX_CHECK_AT(GeoItem, Reserved1, 262);
NVX_CHECK_AT(GeoItem, ResultCode, 264);
NVX_CHECK_AT(GeoItem, ResultAddress, 288);
NVX_CHECK_AT(GeoItem, Reserved2, 328);
NVX_CHECK_AT(GeoItem, ResultRestAddress, 336);
NVX_CHECK_AT(GeoItem, ResultKana, 592);
NVX_CHECK_AT(GeoItem, ResultKataKana, 656);
NVX_CHECK_AT(GeoItem, ResultZip, 720);
NVX_CHECK_AT(GeoItem, Lon, 736);
NVX_CHECK_AT(GeoItem, Lat, 768);
NVX_CHECK_AT(GeoItem, Tag, 800);

NVX_CHECK_SIZE(GeoInfo, 592);
NVX_CHECK_AT(GeoInfo, Folder, 0);
NVX_CHECK_AT(GeoInfo, Reserved, 260);
NVX_CHECK_AT(GeoInfo, Note, 272);
NVX_CHECK_AT(GeoInfo, GeoID, 528);

NVX_CHECK_SIZE(AddressSearchParam, 12);
NVX_CHECK_AT(AddressSearchParam, Datum, 0);
NVX_CHECK_AT(AddressSearchParam, CoordinateFormat, 4);
NVX_CHECK_AT(AddressSearchParam, SearchFlag, 8);

NVX_CHECK_SIZE(GeoAddressItem, 512);
NVX_CHECK_AT(GeoAddressItem, AddressLevel, 0);
NVX_CHECK_AT(GeoAddressItem, UpperAddressLevel, 4);
NVX_CHECK_AT(GeoAddressItem, LowerAddressLevel, 8);
NVX_CHECK_AT(GeoAddressItem, Reserved1, 12);
NVX_CHECK_AT(GeoAddressItem, AddressCode, 16);
NVX_CHECK_AT(GeoAddressItem, Reserved2, 40);
NVX_CHECK_AT(GeoAddressItem, Address, 48);
NVX_CHECK_AT(GeoAddressItem, Kana, 304);
NVX_CHECK_AT(GeoAddressItem, KataKana, 368);
NVX_CHECK_AT(GeoAddressItem, Zip, 432);
NVX_CHECK_AT(GeoAddressItem, Lon, 448);
NVX_CHECK_AT(GeoAddressItem, Lat, 480);

NVX_CHECK_SIZE(SearchAddressItem, 1248);
NVX_CHECK_AT(SearchAddressItem, SearchAddress, 0);
NVX_CHECK_AT(SearchAddressItem, AddressLevel, 256);
NVX_CHECK_AT(SearchAddressItem, Reserved, 260);
NVX_CHECK_AT(SearchAddressItem, AddressCode, 264);
NVX_CHECK_AT(SearchAddressItem, AnalyzedAddress, 288);
NVX_CHECK_AT(SearchAddressItem, RestAddress, 544);
NVX_CHECK_AT(SearchAddressItem, Lon, 800);
NVX_CHECK_AT(SearchAddressItem, Lat, 832);
NVX_CHECK_AT(SearchAddressItem, FullAddress, 864);
NVX_CHECK_AT(SearchAddressItem, Tag, 1120);

NVX_CHECK_SIZE(CreateFullAddressByCodeItem, 1984);
NVX_CHECK_AT(CreateFullAddressByCodeItem, SearchAddressCode, 0);
NVX_CHECK_AT(CreateFullAddressByCodeItem, AddressLevel, 24);
NVX_CHECK_AT(CreateFullAddressByCodeItem, Reserved1, 28);
NVX_CHECK_AT(CreateFullAddressByCodeItem, AddressCode, 32);
NVX_CHECK_AT(CreateFullAddressByCodeItem, Reserved2, 56);
NVX_CHECK_AT(CreateFullAddressByCodeItem, FullAddress, 64);
NVX_CHECK_AT(CreateFullAddressByCodeItem, PrefAddress, 320);
NVX_CHECK_AT(CreateFullAddressByCodeItem, CityAddress, 576);
NVX_CHECK_AT(CreateFullAddressByCodeItem, StreetAddress, 832);
NVX_CHECK_AT(CreateFullAddressByCodeItem, BlockAddress, 1088);
NVX_CHECK_AT(CreateFullAddressByCodeItem, HouseAddress, 1344);
NVX_CHECK_AT(CreateFullAddressByCodeItem, OtherAddress, 1600);
NVX_CHECK_AT(CreateFullAddressByCodeItem, Tag, 1856);

NVX_CHECK_SIZE(SearchAddressCodeItem, 672);
NVX_CHECK_AT(SearchAddressCodeItem, SearchAddressCode, 0);
NVX_CHECK_AT(SearchAddressCodeItem, Reserved, 24);
NVX_CHECK_AT(SearchAddressCodeItem, AddressItem, 32);
NVX_CHECK_AT(SearchAddressCodeItem, Tag, 544);

NVX_CHECK_SIZE(GetNearestAddressItem, 968);
NVX_CHECK_AT(GetNearestAddressItem, SearchLon, 0);
NVX_CHECK_AT(GetNearestAddressItem, SearchLat, 32);
NVX_CHECK_AT(GetNearestAddressItem, FullAddress, 64);
NVX_CHECK_AT(GetNearestAddressItem, Reserved, 192);
NVX_CHECK_AT(GetNearestAddressItem, AddressItem, 320);
NVX_CHECK_AT(GetNearestAddressItem, Distance, 832);
NVX_CHECK_AT(GetNearestAddressItem, Tag, 840);

NVX_CHECK_SIZE(SearchZipItem, 496);
NVX_CHECK_AT(SearchZipItem, SearchZip, 0);
NVX_CHECK_AT(SearchZipItem, AddressCode, 16);
NVX_CHECK_AT(SearchZipItem, AddressLevel, 40);
NVX_CHECK_AT(SearchZipItem, Reserved, 44);
NVX_CHECK_AT(SearchZipItem, FullAddress, 48);
NVX_CHECK_AT(SearchZipItem, Lon, 304);
NVX_CHECK_AT(SearchZipItem, Lat, 336);
NVX_CHECK_AT(SearchZipItem, Tag, 368);

NVX_CHECK_SIZE(ZipItem, 368);
NVX_CHECK_AT(ZipItem, AddressLevel, 0);
NVX_CHECK_AT(ZipItem, Reserved, 4);
NVX_CHECK_AT(ZipItem, AddressCode, 8);
NVX_CHECK_AT(ZipItem, FullAddress, 32);
NVX_CHECK_AT(ZipItem, Zip, 288);
NVX_CHECK_AT(ZipItem, Lon, 304);
NVX_CHECK_AT(ZipItem, Lat, 336);

#endif /* KOLVARIN_H */
