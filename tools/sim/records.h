// The records of the services as the simulator reads them from requests and
// writes them into answers, and how it places a location on the map.
//
// Requests are read leniently, as a service generated from the same schema
// would: elements are found by local name in any order, elements that an
// operation does not need are ignored, and a missing number reads as 0.  A
// number that is not one makes the request malformed.
#ifndef KOLVARIN_TOOLS_SIM_RECORDS_H_
#define KOLVARIN_TOOLS_SIM_RECORDS_H_

#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "sim/gazetteer.h"
#include "sim/geometry.h"

namespace kolvarin::sim {

// Reads the numbers of a request and remembers whether each was one.
class Numbers {
 public:
  // The integer of the child element `name` (0 when absent or empty).
  int Int(pugi::xml_node parent, std::string_view name);
  // The decimal number of the child element `name` (0 when absent or empty).
  double Double(pugi::xml_node parent, std::string_view name);
  bool ok() const { return ok_; }

 private:
  bool ok_ = true;
};

// A location of a request placed on the map.
struct Location {
  LonLat at;
  const Place* place = nullptr;  // the place named by the request, else the nearest municipality
  std::string node;              // as the request gave them
  std::string tag;
  // The address fields of a geocoded location: the request's, completed from
  // the place.
  std::string search;
  std::string address_code;
  std::string address;
  std::string rest_address;
  std::string postal_code;
  int level = 0;
};

// What names a location in a request, tried in this order: coordinates
// (both given), a node code of this network ("JP" and an address code), an
// address code, a postal code, an address text.
struct Whereabouts {
  std::string_view lon, lat, node, address_code, postal_code, search;
};

// Places a location; false when nothing names a position of the network.
bool Locate(const Gazetteer& gazetteer, const Whereabouts& where, Location* out);

// The reading of a place's whole name: its prefecture's, then its own.
std::string FullReading(const Gazetteer& gazetteer, const Place& place);

// The node code of a gazetteer place: "JP13104".
std::string NodeCode(const Place& place);

// Reads the Loc or GeoLoc children of a list element into located
// locations.  Returns a result code: 0, kMalformed, kUnplaced or kTooMany
// (more than `limit`).
int ReadLocs(const Gazetteer& gazetteer, pugi::xml_node list, int limit,
             std::vector<Location>* out);
int ReadGeoLocs(const Gazetteer& gazetteer, pugi::xml_node list, int limit,
                std::vector<Location>* out);

// A destination's figures as the records carry them: Time in minutes,
// DSec in seconds, distances in metres, tolls in yen.
struct Figures {
  long long time = 0, dsec = 0, dist = 0;
  long long highway_time = 0, highway_dsec = 0, highway_dist = 0;
  Tolls tolls;
};
Figures FiguresOf(const Leg& leg, bool highway, bool tolls);
// The figures of a destination beyond an area limit: every one -1.
Figures Unreachable();

void WriteLoc(pugi::xml_node list, const Location& location, const Figures& figures);
void WriteGeoLoc(pugi::xml_node list, const Location& location, const Figures& figures);
void WritePnt(pugi::xml_node list, LonLat at);
// The same Pnt element appended to markup (AddMarkup), for long lists.
void AppendPnt(std::string* markup, LonLat at);
void WriteTolls(pugi::xml_node record, const Tolls& tolls);

// A road network the account may use.
struct Network {
  const char* folder;
  const char* note;
  bool detail;
  bool tolls;
  const char* id;  // a GUID, written without braces
  const char* id_without_speed;
};
const std::vector<Network>& Networks();
void WriteNWInfo(pugi::xml_node parent, const Network& network);

// The address record (AddressItem and its kin) of a place; every element
// empty or 0 for none.
void WriteAddressItem(pugi::xml_node parent, const char* element, const Gazetteer& gazetteer,
                      const Place* place);

// The GeoInfo element of the geocoding answers.
void WriteGeoInfo(pugi::xml_node parent, const Gazetteer& gazetteer);

// The identity of an answer; `url_element` is "WSURL", or "WSUrl" in the
// generic distance command's answer.
struct Identity {
  std::string user, uuid, hwuid, url, host;
  int port = 0;
};
void WriteEnviron(pugi::xml_node parent, const Identity& identity, const char* url_element);

}  // namespace kolvarin::sim

#endif  // KOLVARIN_TOOLS_SIM_RECORDS_H_
