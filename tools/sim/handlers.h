// The functions that answer the operations, by service; operations.cc puts
// them into the one table.  Each reads the request element of the call,
// writes its records into call.out and returns the result code.
#ifndef KOLVARIN_TOOLS_SIM_HANDLERS_H_
#define KOLVARIN_TOOLS_SIM_HANDLERS_H_

#include "sim/operations.h"
#include "sim/records.h"

namespace kolvarin::sim {

// ---------------------------------------------------------------------------
// Distance service (distance_ops.cc).

int RunRoute(Call& call);
int RunOptimisedRoute(Call& call);
int RunStraightLine(Call& call);

// The area calculations differ by their parameter record: its element, its
// start point (StartGeoPnt, or StartPnt from the third generation on) and
// whether the answer echoes it with the polygon detail it used.
struct AreaForm {
  const char* param;
  bool plain_start;  // StartPnt and Transport instead of StartGeoPnt and NotUseHiway
  bool echo;         // the answer echoes the record; PolygonDetail chooses the detail
};
extern const AreaForm kArea, kArea2, kArea3;
int RunArea(Call& call, const AreaForm& form);

// The one-way calculations differ likewise, and by their destination list
// (GeoLocs or Locs), their output switches and the fourth generation's toll
// sections per destination.
struct OneWayForm {
  const char* param;
  bool plain_start;  // StartPnt and Transport instead of StartGeoPnt and NotUseHiway
  bool geo_locs;     // destinations in GeoLocs instead of Locs
  bool switches;     // HighwayOutput and TollOutput choose the figures given
  bool toll_lists;   // TrdList, one entry of toll sections per destination
};
extern const OneWayForm kOneWay, kOneWay2, kOneWay3, kOneWay4;
int RunOneWay(Call& call, const OneWayForm& form);

// The generic distance command: CALCROUTE, CALCOPTROUTE, CALCAREA,
// GETNETWORKINFO, GETNEARESTNODE, ENUMNEARNODE.
int RunDistanceCommand(Call& call);

// ---------------------------------------------------------------------------
// Geocoding service (geocode_ops.cc).

// The generic geocoding command: GEOCODE, ZIPCODE, ENUMADDRESS, ENUMZIP.
int RunGeoCommand(Call& call);
int RunSearchAddress(Call& call);
int RunCreateFullAddress(Call& call);
int RunSearchAddressCode(Call& call);
// CountLowerAddressByCode (a count) and EnumLowerAddressByCode (the list).
int RunLowerAddresses(Call& call, bool enumerate);
int RunNearestAddress(Call& call);
int RunSearchZip(Call& call);
// CountAddressByZip and EnumAddressByZip.
int RunAddressesByZip(Call& call, bool enumerate);

// ---------------------------------------------------------------------------
// Administration and messages (admin_ops.cc).

int RunUsableNetworks(Call& call);
// GetUsableRVServer (the distance service) and GetUsableGeoServer.
int RunUsableServer(Call& call, Service service);
int RunUserInformation(Call& call);
// GetRVWSMessage and GetKPWSMessage: the message text is the result.
int RunMessage(Call& call, Service service);

// The identity an answer hands out: the caller's user and client
// identifiers, and the simulator's address with the path of `service`.
Identity IdentityFor(const Call& call, pugi::xml_node environ, Service service);

}  // namespace kolvarin::sim

#endif  // KOLVARIN_TOOLS_SIM_HANDLERS_H_
