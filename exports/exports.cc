// The exported functions: each takes the library lock and calls the
// subsystem that does the work.
#include "admin/admin.h"
#include "csv/location_file.h"
#include "distance/calculations.h"
#include "distance/invoke.h"
#include "distance/lists.h"
#include "distance/params.h"
#include "exports/guard.h"
#include "frame/library.h"
#include "frame/observers.h"
#include "frame/settings.h"
#include "geocode/address_search.h"
#include "geocode/geo_invoke.h"
#include "geocode/geo_records.h"
#include "kolvarin.h"

using kolvarin::Locked;
namespace admin = kolvarin::admin;
namespace csv = kolvarin::csv;
namespace distance = kolvarin::distance;
namespace geocode = kolvarin::geocode;
namespace settings = kolvarin::settings;

// Library and last error.
NVX_EXPORT int NVX_RVWS_GetLibVersion(void) { return kolvarin::LibVersion(); }
// The first argument of Locked is the call's failure value, and it has to agree with what callers
// test for. It is 0 for calls such as NVX_RVWS_GetLoc, which return 1 on success, and -1 for calls
// such as NVX_RVWS_CalcRoute, where 0 is success. Check the caller's test before changing one.
NVX_EXPORT int NVX_RVWS_LastErrorCode(void) {
  return Locked(0, [] { return kolvarin::RvwsLastErrorCode(); });
}
// The lambda captures out by reference. That holds because Locked hands back the lambda's own
// result, so the body has finished before the parameter goes out of scope; deferring the work
// would break the captures throughout this file.
NVX_EXPORT int NVX_RVWS_LastErrorMessage(char* out) {
  return Locked(-1, [&] { return kolvarin::RvwsLastErrorMessage(out); });
}
// Also reports failures of the NVX_RVWS_ functions: after NVX_RVWS_GetLoc misses index 3 of three
// locations, quickstart.c reads 1413 here. The code outlives later successes, so read it only
// after a call that has just failed.
NVX_EXPORT int NVX_KPWS_LastErrorCode(void) {
  return Locked(0, [] { return kolvarin::KpwsLastErrorCode(); });
}
// Returns the stored code and writes the text, in code page 932, to out. No size is passed, so the
// caller must bring a large enough buffer; the examples use 512 bytes.
NVX_EXPORT int NVX_KPWS_LastErrorMessage(char* out) {
  return Locked(-1, [&] { return kolvarin::KpwsLastErrorMessage(out); });
}
// Locked expects a body with a result, so the lambda returns a 0 that is then dropped. The context
// pointer is handed back on later calls and must outlive the registration: quickstart.c registers
// a local variable and passes two NULLs before main returns. The handler is called from inside
// other exports, such as the saving of a CSV file.
NVX_EXPORT void NVX_SetMessageBoxHandler(NVX_MessageBoxHandler handler, void* context) {
  Locked(0, [&] {
    kolvarin::SetMessageBoxHandler(handler, context);
    return 0;
  });
}

// Identity, generic parameters, locations and results.
NVX_EXPORT int NVX_RVWS_GetEnviron(Environ* out) {
  return Locked(0, [&] { return distance::GetEnviron(out); });
}
// Returns 1 on success, which leaves 0 free for failure. The calculations take no arguments, so
// the identity and service address they use have to be set here first.
NVX_EXPORT int NVX_RVWS_SetEnviron(Environ* in) {
  return Locked(0, [&] { return distance::SetEnviron(in); });
}
NVX_EXPORT int NVX_RVWS_GetParam(Param* out) {
  return Locked(0, [&] { return distance::GetParam(out); });
}
NVX_EXPORT int NVX_RVWS_SetParam(Param* in) {
  return Locked(0, [&] { return distance::SetParam(in); });
}
NVX_EXPORT int NVX_RVWS_GetLocsCount(void) {
  return Locked(0, [] { return distance::GetLocsCount(); });
}
// No capacity is passed: out must have room for the whole list, as counted by
// NVX_RVWS_GetLocsCount. The two calls go through Locked separately, so a program with several
// threads must itself keep the list from growing between them.
NVX_EXPORT int NVX_RVWS_GetLocs(Loc* out) {
  return Locked(0, [&] { return distance::GetLocs(out); });
}
NVX_EXPORT int NVX_RVWS_SetLocs(Loc* in, int n) {
  return Locked(0, [&] { return distance::SetLocs(in, n); });
}
NVX_EXPORT int NVX_RVWS_ClearLocs(void) {
  return Locked(0, [] { return distance::ClearLocs(); });
}
// The index counts from 0: with three locations, 1 gives the second, while 3 returns 0 and stores
// a failure.
NVX_EXPORT int NVX_RVWS_GetLoc(Loc* out, int index) {
  return Locked(0, [&] { return distance::GetLoc(out, index); });
}
// Success returns the new length of the list, so three calls on an empty list give 1, 2 and 3.
// Callers test for a negative result, which is why the failure value is -1 here and not 0 as in
// the getters.
NVX_EXPORT int NVX_RVWS_AddLoc(Loc* in) {
  return Locked(-1, [&] { return distance::AddLoc(in); });
}
NVX_EXPORT int NVX_RVWS_GetPntsCount(void) {
  return Locked(0, [] { return distance::GetPntsCount(); });
}
// As with the locations, the caller sizes the array from the count. A route's shape can be long;
// NVX_RVWS_GetPnt reads it one point at a time without a large buffer.
NVX_EXPORT int NVX_RVWS_GetPnts(Pnt* out) {
  return Locked(0, [&] { return distance::GetPnts(out); });
}
NVX_EXPORT int NVX_RVWS_GetPnt(Pnt* out, int index) {
  return Locked(0, [&] { return distance::GetPnt(out, index); });
}
NVX_EXPORT int NVX_RVWS_GetRnsCount(void) {
  return Locked(0, [] { return distance::GetRnsCount(); });
}
NVX_EXPORT int NVX_RVWS_GetRns(Rn* out) {
  return Locked(0, [&] { return distance::GetRns(out); });
}
NVX_EXPORT int NVX_RVWS_GetRn(Rn* out, int index) {
  return Locked(0, [&] { return distance::GetRn(out, index); });
}
NVX_EXPORT int NVX_RVWS_GetTrdsCount(void) {
  return Locked(0, [] { return distance::GetTrdsCount(); });
}
NVX_EXPORT int NVX_RVWS_GetTrds(Trd* out) {
  return Locked(0, [&] { return distance::GetTrds(out); });
}
NVX_EXPORT int NVX_RVWS_GetTrd(Trd* out, int index) {
  return Locked(0, [&] { return distance::GetTrd(out, index); });
}
NVX_EXPORT int NVX_RVWS_GetNWInfo(NWInfo* out) {
  return Locked(0, [&] { return distance::GetNWInfo(out); });
}

// Location files.
NVX_EXPORT int NVX_RVWS_SaveLocsbyCSV(const char* path) {
  return Locked(0, [&] { return csv::SaveLocsbyCSV(path); });
}
// Returns the number of locations loaded, 3 for the file quickstart.c saves, so failure needs the
// negative value. The saving functions beside it report 1 for success and can use 0.
NVX_EXPORT int NVX_RVWS_LoadLocationbyCSV(const char* path) {
  return Locked(-1, [&] { return csv::LoadLocationbyCSV(path); });
}
// Replacing an existing file first asks through the message box handler; a new file is written
// without a question. In quickstart.c the second save to the same path asks once.
NVX_EXPORT int NVX_RVWS_SaveLocationbyCSV(const char* path) {
  return Locked(0, [&] { return csv::SaveLocationbyCSV(path); });
}

// Parameter records of the calculations.
#define NVX_PARAM_EXPORTS(Record)                                 \
  NVX_EXPORT int NVX_RVWS_Get##Record(Record* out) {              \
    return Locked(0, [&] { return distance::Get##Record(out); }); \
  }                                                               \
  NVX_EXPORT int NVX_RVWS_Set##Record(Record* in) {               \
    return Locked(0, [&] { return distance::Set##Record(in); });  \
  }
// Expands to two functions, NVX_RVWS_GetCRParam and NVX_RVWS_SetCRParam, that forward to
// distance::GetCRParam and distance::SetCRParam. The name is pasted into the symbols and also used
// as the record type, so a new line here needs a global type and a getter and setter in distance,
// all spelled alike.
NVX_PARAM_EXPORTS(CRParam)
NVX_PARAM_EXPORTS(CSLParam)
NVX_PARAM_EXPORTS(CAParam)
NVX_PARAM_EXPORTS(CA2Param)
NVX_PARAM_EXPORTS(CA3Param)
NVX_PARAM_EXPORTS(COWParam)
NVX_PARAM_EXPORTS(COW2Param)
NVX_PARAM_EXPORTS(COW3Param)
NVX_PARAM_EXPORTS(COW4Param)
#undef NVX_PARAM_EXPORTS

// Geocoded destinations.
NVX_EXPORT int NVX_RVWS_GetGeoLocsCount(void) {
  return Locked(0, [] { return distance::GetGeoLocsCount(); });
}
NVX_EXPORT int NVX_RVWS_GetGeoLocs(GeoLoc* out) {
  return Locked(0, [&] { return distance::GetGeoLocs(out); });
}
NVX_EXPORT int NVX_RVWS_SetGeoLocs(GeoLoc* in, int n) {
  return Locked(0, [&] { return distance::SetGeoLocs(in, n); });
}
NVX_EXPORT int NVX_RVWS_ClearGeoLocs(void) {
  return Locked(0, [] { return distance::ClearGeoLocs(); });
}
NVX_EXPORT int NVX_RVWS_GetGeoLoc(GeoLoc* out, int index) {
  return Locked(0, [&] { return distance::GetGeoLoc(out, index); });
}
// Fails with -1 like NVX_RVWS_AddLoc, whereas the other calls on this list use 0.
NVX_EXPORT int NVX_RVWS_AddGeoLoc(GeoLoc* in) {
  return Locked(-1, [&] { return distance::AddGeoLoc(in); });
}

// Generic geocoding command records.
NVX_EXPORT int NVX_RVWS_GetGeoEnviron(Environ* out) {
  return Locked(0, [&] { return geocode::GetGeoEnviron(out); });
}
// Goes to the geocode subsystem, not to the distance functions behind NVX_RVWS_SetEnviron,
// although both take the same Environ type.
NVX_EXPORT int NVX_RVWS_SetGeoEnviron(Environ* in) {
  return Locked(0, [&] { return geocode::SetGeoEnviron(in); });
}
NVX_EXPORT int NVX_RVWS_GetGeoParam(GeoParam* out) {
  return Locked(0, [&] { return geocode::GetGeoParam(out); });
}
NVX_EXPORT int NVX_RVWS_SetGeoParam(GeoParam* in) {
  return Locked(0, [&] { return geocode::SetGeoParam(in); });
}
NVX_EXPORT int NVX_RVWS_GetGeoItemsCount(void) {
  return Locked(0, [] { return geocode::GetGeoItemsCount(); });
}
NVX_EXPORT int NVX_RVWS_ClearGeoItems(void) {
  return Locked(0, [] { return geocode::ClearGeoItems(); });
}
NVX_EXPORT int NVX_RVWS_GetGeoItem(GeoItem* out, int index) {
  return Locked(0, [&] { return geocode::GetGeoItem(out, index); });
}
NVX_EXPORT int NVX_RVWS_AddGeoItem(GeoItem* in) {
  return Locked(-1, [&] { return geocode::AddGeoItem(in); });
}
NVX_EXPORT int NVX_RVWS_GetGeoInfo(GeoInfo* out) {
  return Locked(0, [&] { return geocode::GetGeoInfo(out); });
}
NVX_EXPORT int NVX_RVWS_GetGeoItems(GeoItem* out) {
  return Locked(0, [&] { return geocode::GetGeoItems(out); });
}

// Proxy and time-out configuration.
NVX_EXPORT int NVX_RVWS_SetProxy(const char* server, const char* unused, const char* userName,
                                 const char* password) {
  // The second argument is passed on under the name unused, in the position where SetProxy2 and
  // SetProxy3 take the port. The failure value differs from theirs too, -1 against 0, so the three
  // are not interchangeable for a caller that checks results.
  return Locked(-1, [&] { return settings::SetProxy(server, unused, userName, password); });
}
NVX_EXPORT int NVX_RVWS_SetProxy2(const char* server, const char* port, const char* userName,
                                  const char* password) {
  return Locked(0, [&] { return settings::SetProxy2(server, port, userName, password); });
}
NVX_EXPORT int NVX_RVWS_SetProxy3(const char* server, const char* port, const char* userName,
                                  const char* password) {
  return Locked(0, [&] { return settings::SetProxy3(server, port, userName, password); });
}
// The strings share one type, so the compiler cannot catch a swapped pair; keep the order script
// URL, server, port, user, password. proxy.c passes setting 0 with NULLs for a direct connection,
// and setting 3 with a NULL script URL for a named proxy.
NVX_EXPORT int NVX_RVWS_SetProxyInfoA(int setting, const char* autoScriptUrl, const char* server,
                                      const char* port, const char* userName,
                                      const char* password) {
  return Locked(0, [&] {
    return settings::SetProxyInfoA(setting, autoScriptUrl, server, port, userName, password);
  });
}
// Takes the same arguments in the same order as the A form, as strings of NVX_Char16 units instead
// of char.
NVX_EXPORT int NVX_RVWS_SetProxyInfoW(int setting, const NVX_Char16* autoScriptUrl,
                                      const NVX_Char16* server, const NVX_Char16* port,
                                      const NVX_Char16* userName, const NVX_Char16* password) {
  return Locked(0, [&] {
    return settings::SetProxyInfoW(setting, autoScriptUrl, server, port, userName, password);
  });
}
NVX_EXPORT int NVX_RVWS_SetProxyInfo2(int setting, const char* autoScriptUrl, const char* server,
                                      const char* port, const char* userName,
                                      const char* password) {
  return Locked(0, [&] {
    return settings::SetProxyInfo2(setting, autoScriptUrl, server, port, userName, password);
  });
}
// Values are in milliseconds and their order is connect, send, receive: proxy.c passes 10000,
// 10000, 30000 for ten, ten and thirty seconds. Being plain ints, they can be swapped without a
// compiler message.
NVX_EXPORT int NVX_RVWS_SetTimeout(int connectMs, int sendMs, int receiveMs) {
  return Locked(-1, [&] { return settings::SetTimeout(connectMs, sendMs, receiveMs); });
}
// Milliseconds again. This limit covers the exchange as a whole, beside the limits on its separate
// phases: 60000 allows one minute in total.
NVX_EXPORT int NVX_RVWS_SetTotalTimeout(int totalMs) {
  return Locked(-1, [&] { return settings::SetTotalTimeout(totalMs); });
}
NVX_EXPORT int NVX_RVWS_SetMaxAnswerSize(int bytes) {
  return Locked(-1, [&] { return settings::SetMaxAnswerSize(bytes); });
}
NVX_EXPORT int NVX_RVWS_SetKeepAlive(int on) {
  return Locked(-1, [&] { return settings::SetKeepAlive(on); });
}
NVX_EXPORT int NVX_RVWS_SetCompression(int on) {
  return Locked(-1, [&] { return settings::SetCompression(on); });
}

// Watching the exchanges.
NVX_EXPORT void NVX_SetTraceHandler(NVX_TraceHandler handler, void* context) {
  Locked(0, [&] {
    kolvarin::SetTraceHandler(handler, context);
    return 0;
  });
}
NVX_EXPORT void NVX_SetProgressHandler(NVX_ProgressHandler handler, void* context) {
  Locked(0, [&] {
    kolvarin::SetProgressHandler(handler, context);
    return 0;
  });
}

// Generic distance command.
NVX_EXPORT int NVX_RVWS_Invoke(const char* command, char* resultMessage) {
  // The result text goes to a buffer whose size is not passed, so the caller must know how much
  // room the command's answer needs.
  return Locked(0, [&] { return distance::Invoke(command, resultMessage); });
}

// Calculations.
#define NVX_CALC_EXPORT(Name)                           \
  NVX_EXPORT int NVX_RVWS_##Name(void) {                \
    return Locked(-1, [] { return distance::Name(); }); \
  }
// Each line defines a function without arguments that works on what earlier calls stored, so order
// matters: set the identity and parameters, clear and add locations, calculate, then read the
// results. Success is 0 and failure nonzero, with one exception: CalcRoute on an empty list sends
// nothing and returns 0 as well, and just the stored error code shows it.
NVX_CALC_EXPORT(CalcRoute)
NVX_CALC_EXPORT(CalcOptRoute)
NVX_CALC_EXPORT(CalcStraightLine)
NVX_CALC_EXPORT(CalcArea)
NVX_CALC_EXPORT(CalcArea2)
NVX_CALC_EXPORT(CalcArea3)
NVX_CALC_EXPORT(CalcOneWay)
NVX_CALC_EXPORT(CalcOneWay2)
NVX_CALC_EXPORT(CalcOneWay3)
NVX_CALC_EXPORT(CalcOneWay4)
#undef NVX_CALC_EXPORT
NVX_EXPORT int NVX_RVWS_GetCOW4Trd(Trd* out, int destination, int section) {
  // Takes two positions, the destination first and the section within it second; both are ints, so
  // a swap compiles.
  return Locked(0, [&] { return distance::GetCOW4Trd(out, destination, section); });
}

// Administration service and service messages.
NVX_EXPORT int NVX_RVWS_GetUsableNWInfosCount(void) {
  // Unlike the counts of the session's lists, this one fails with -1, which keeps a failure apart
  // from a count of 0.
  return Locked(-1, [] { return admin::GetUsableNWInfosCount(); });
}
NVX_EXPORT int NVX_RVWS_GetUsableNWInfo(NWInfo* out, int index) {
  return Locked(0, [&] { return admin::GetUsableNWInfo(out, index); });
}
NVX_EXPORT int NVX_RVWS_GetUsableRVServer(NWInfo* network) {
  return Locked(0, [&] { return admin::GetUsableRVServer(network); });
}
NVX_EXPORT int NVX_RVWS_GetUsableGeoServer(void) {
  return Locked(0, [] { return admin::GetUsableGeoServer(); });
}
NVX_EXPORT int NVX_RVWS_GetUserInformation(UserInformation* out) {
  return Locked(0, [&] { return admin::GetUserInformation(out); });
}
// Looks up the text for a number the caller supplies, whereas the last-error calls use the stored
// code. The buffer's size is again not passed.
NVX_EXPORT int NVX_RVWS_GetRVWSMessage(int number, char* out) {
  return Locked(0, [&] { return admin::GetRVWSMessage(number, out); });
}
NVX_EXPORT int NVX_KPWS_GetKPWSMessage(int number, char* out) {
  return Locked(0, [&] { return admin::GetKPWSMessage(number, out); });
}

// Generic geocoding command.
NVX_EXPORT int NVX_RVWS_GeoInvoke(const char* command, char* message) {
  return Locked(0, [&] { return geocode::GeoInvoke(command, message); });
}

// Address searches.
NVX_EXPORT int NVX_KPWS_SearchAddress(Environ* environ, AddressSearchParam* param,
                                      int searchAddressLevel, int count, SearchAddressItem* items,
                                      GeoInfo* info) {
  // The two ints are easily confused: geocode.c passes 9 as the search level and 1 as the count
  // for a single item. Each item carries its query in and its result out, so items must hold count
  // records with their search fields filled in.
  return Locked(-1, [&] {
    return geocode::SearchAddress(environ, param, searchAddressLevel, count, items, info);
  });
}
NVX_EXPORT int NVX_KPWS_CreateFullAddressByCd(Environ* environ, AddressSearchParam* param,
                                              int count, CreateFullAddressByCodeItem* items,
                                              GeoInfo* info) {
  return Locked(-1,
                [&] { return geocode::CreateFullAddressByCd(environ, param, count, items, info); });
}
NVX_EXPORT int NVX_KPWS_SearchAddressCd(Environ* environ, AddressSearchParam* param, int count,
                                        SearchAddressCodeItem* items, GeoInfo* info) {
  return Locked(-1, [&] { return geocode::SearchAddressCd(environ, param, count, items, info); });
}
NVX_EXPORT int NVX_KPWS_CountLowerAddressByCd(Environ* environ, AddressSearchParam* param,
                                              const char* addressCode, int* count, GeoInfo* info) {
  // The number found goes through the count pointer, which leaves the return value free to report
  // success or failure.
  return Locked(
      -1, [&] { return geocode::CountLowerAddressByCd(environ, param, addressCode, count, info); });
}
NVX_EXPORT int NVX_KPWS_EnumLowerAddressByCd(Environ* environ, AddressSearchParam* param,
                                             const char* addressCode, int capacity,
                                             GeoAddressItem* items, int* count, GeoInfo* info) {
  // The failure value is 2504, not the -1 of the neighbouring searches, so a caller that tests
  // only for negative results would miss it. Here capacity is the room in items, while count is a
  // pointer for the number of entries.
  return Locked(2504, [&] {
    return geocode::EnumLowerAddressByCd(environ, param, addressCode, capacity, items, count, info);
  });
}
NVX_EXPORT int NVX_KPWS_GetNearestAddress(Environ* environ, AddressSearchParam* param, int count,
                                          GetNearestAddressItem* items, GeoInfo* info) {
  // Distance works in both directions: geocode.c sets it to 5000 before the call and prints it
  // afterwards as the metres to the address found. An item used again needs it set again.
  return Locked(-1, [&] { return geocode::GetNearestAddress(environ, param, count, items, info); });
}
NVX_EXPORT int NVX_KPWS_SearchZip(Environ* environ, AddressSearchParam* param, int count,
                                  SearchZipItem* items, GeoInfo* info) {
  return Locked(-1, [&] { return geocode::SearchZip(environ, param, count, items, info); });
}
NVX_EXPORT int NVX_KPWS_CountAddressByZip(Environ* environ, AddressSearchParam* param,
                                          const char* zip, int* count, GeoInfo* info) {
  return Locked(-1, [&] { return geocode::CountAddressByZip(environ, param, zip, count, info); });
}
NVX_EXPORT int NVX_KPWS_EnumAddressByZip(Environ* environ, AddressSearchParam* param,
                                         const char* zip, int capacity, ZipItem* items, int* count,
                                         GeoInfo* info) {
  // As with the lower addresses, the failure value is positive, but it is this operation's own:
  // 2509 instead of 2504. The two must stay distinct for callers that tell operations apart by
  // result.
  return Locked(2509, [&] {
    return geocode::EnumAddressByZip(environ, param, zip, capacity, items, count, info);
  });
}
