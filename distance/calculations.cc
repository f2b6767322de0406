// One road for every calculation: check the list, clear the results, copy
// the destinations, build the body, exchange, judge the result, read the
// records.  Each operation is a description of what differs.
#include "distance/calculations.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "distance/lists.h"
#include "distance/param_xml.h"
#include "distance/record_xml.h"
#include "distance/records.h"
#include "distance/result_reading.h"
#include "frame/error.h"
#include "frame/session.h"
#include "transport/soap_call.h"
#include "xml/response_document.h"

namespace kolvarin::distance {
namespace {

// The list an operation sends and writes its figures back into.
enum class Destinations { kNone, kLocs, kGeoLocs };

// How the points of a response are read.
enum class Points {
  kNone,
  kMarkup,    // the first Lon and Lat inside each point; missing ones empty
  kChildren,  // Lon and Lat children, both required
};

// The parameter record an area response echoes back; only its PolygonDetail
// is taken.  Returns false when the echo is not readable.
using EchoReader = bool (*)(const xml::ResponseDocument& document,
                            const std::string& path, SessionState& s);

struct Calculation {
  const char* operation;
  ErrorText failed;
  ErrorText empty;  // code 0: the operation needs no list
  Destinations destinations;
  ResultRule rule;
  void (*write_param)(const SessionState& s, std::string* out);
  const char* echo_element;  // null: no echoed parameter record
  EchoReader read_echo;
  Points points;
  bool route_nodes_and_tolls;
  bool toll_lists;
  Children network_children;
};

// The children of an echoed area record, all of which must be present.
constexpr const char* kCA2EchoChildren[] = {
    "Datum", "CoordinateFormat", "CalcKind", "NotUseHiway", "PolygonKind",
    "StartGeoPnt", "AreaKind", "AreaRange", "PolygonLevel", "DonutPolygonLevel",
    "AreaDirection", "PolygonDetail"};
constexpr const char* kCA3EchoChildren[] = {
    "Datum", "CoordinateFormat", "CalcKind", "Transport", "PolygonKind",
    "StartPnt", "AreaKind", "AreaRange", "PolygonLevel", "DonutPolygonLevel",
    "AreaDirection", "PolygonDetail"};

template <std::size_t N>
bool ReadPolygonDetail(const xml::ResponseDocument& document, const std::string& path,
                       const char* const (&children)[N], int32_t* detail) {
  std::vector<pugi::xml_node> nodes = document.Select(path);
  if (nodes.empty()) return true;
  if (nodes.size() > 1) return false;
  for (const char* child : children) {
    if (!xml::Child(nodes.front(), child)) return false;
  }
  *detail = xml::ParseInt(xml::Text(xml::Child(nodes.front(), "PolygonDetail")));
  return true;
}

bool ReadCA2Echo(const xml::ResponseDocument& d, const std::string& path,
                 SessionState& s) {
  return ReadPolygonDetail(d, path, kCA2EchoChildren, &s.ca2_param.PolygonDetail);
}

bool ReadCA3Echo(const xml::ResponseDocument& d, const std::string& path,
                 SessionState& s) {
  return ReadPolygonDetail(d, path, kCA3EchoChildren, &s.ca3_param.PolygonDetail);
}

bool ReadPointChildren(const std::vector<pugi::xml_node>& nodes, std::vector<Pnt>* out) {
  out->assign(nodes.size(), Pnt{});
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    pugi::xml_node lon = xml::Child(nodes[i], "Lon");
    pugi::xml_node lat = xml::Child(nodes[i], "Lat");
    if (!lon || !lat) {
      out->resize(i);
      return false;
    }
    xml::StoreResultText((*out)[i].Lon, xml::Text(lon));
    xml::StoreResultText((*out)[i].Lat, xml::Text(lat));
  }
  return true;
}

// Reads the destination elements in place; returns how many were read, or
// -1 when one is not readable.
int ReadDestinations(const Calculation& c, const xml::ResponseDocument& document,
                     const std::string& base, SessionState& s) {
  switch (c.destinations) {
    case Destinations::kNone:
      return 0;
    case Destinations::kLocs:
      return ReadLocsInPlace(document.Select(base + "/Locs/Loc"), &s.locs, false);
    case Destinations::kGeoLocs: {
      std::vector<pugi::xml_node> nodes = document.Select(base + "/GeoLocs/GeoLoc");
      std::size_t count = std::min(nodes.size(), s.geo_locs.size());
      for (std::size_t i = 0; i < count; ++i) {
        if (!ReadGeoLoc(nodes[i], &s.geo_locs[i])) return -1;
      }
      return static_cast<int>(count);
    }
  }
  return 0;
}

bool ReadTollLists(const xml::ResponseDocument& document, const std::string& base,
                   SessionState& s) {
  std::vector<pugi::xml_node> entries = document.Select(base + "/TrdList/TrdList");
  s.trd_lists.assign(entries.size(), {});
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!ReadTrds(xml::SelectFrom(entries[i], "Trds/Trd"), &s.trd_lists[i])) return false;
  }
  return true;
}

// Reads the response.  Returns the reading result (0 success) and, through
// *read, how many destination elements were read.
int ReadResponse(const Calculation& c, std::string body, SessionState& s, int* read) {
  *read = 0;
  xml::ResponseDocument document;
  if (!document.Load(std::move(body))) return -1;
  pugi::xml_node response;
  ResultCheck check = CheckResult(document, c.operation, c.rule, &response);
  if (!check.proceed) return check.value;
  const std::string base = "soap:Body/" + std::string(c.operation) + "Response";

  if (c.echo_element != nullptr &&
      !c.read_echo(document, base + "/" + c.echo_element, s)) {
    return -1;
  }
  int destinations = ReadDestinations(c, document, base, s);
  if (destinations < 0) return -1;
  *read = destinations;
  switch (c.points) {
    case Points::kNone:
      break;
    case Points::kMarkup:
      ReadPnts(document, base + "/Pnts/Pnt", &s.pnts);
      break;
    case Points::kChildren:
      if (!ReadPointChildren(document.Select(base + "/Pnts/Pnt"), &s.pnts)) return -1;
      break;
  }
  if (c.route_nodes_and_tolls &&
      (!ReadRns(document.Select(base + "/Rns/Rn"), &s.rns) ||
       !ReadTrds(document.Select(base + "/Trds/Trd"), &s.trds))) {
    return -1;
  }
  if (c.toll_lists && !ReadTollLists(document, base, s)) return -1;
  if (!ReadOneNWInfo(document.Select(base + "/NWInfo"), &s.nwinfo, c.network_children)) {
    return -1;
  }
  return 0;
}

std::size_t DestinationCount(const Calculation& c, const SessionState& s) {
  switch (c.destinations) {
    case Destinations::kLocs:
      return s.locs.size();
    case Destinations::kGeoLocs:
      return s.geo_locs.size();
    case Destinations::kNone:
      break;
  }
  return 0;
}

int Run(const Calculation& c) {
  SessionState& s = Session();
  if (c.destinations != Destinations::kNone && DestinationCount(c, s) == 0) {
    SetLastError(c.empty);
    return 0;
  }
  std::string body;
  try {
    c.write_param(s, &body);
    ClearResults();
    if (c.destinations == Destinations::kLocs) {
      s.request_locs.resize(s.locs.size());
      for (std::size_t i = 0; i < s.locs.size(); ++i) CopyLoc(&s.request_locs[i], &s.locs[i]);
      WriteLocs(s.request_locs, &body);
    } else if (c.destinations == Destinations::kGeoLocs) {
      s.request_geo_locs.resize(s.geo_locs.size());
      for (std::size_t i = 0; i < s.geo_locs.size(); ++i) {
        CopyGeoLoc(&s.request_geo_locs[i], &s.geo_locs[i]);
      }
      WriteGeoLocs(s.request_geo_locs, &body);
    }
  } catch (const std::bad_alloc&) {
    SetLastError(c.failed);
    return 0;
  }

  transport::SoapRequest request;
  request.url = s.distance_environ.WSURL;
  request.user_id = s.distance_environ.UserID;
  request.uuid = s.distance_environ.UUID;
  request.host = s.distance_environ.Host;
  request.port = s.distance_environ.Port;
  request.operation = c.operation;
  request.body = body;
  std::string response;
  int code = transport::Exchange(request, &response);
  if (code != transport::kSoapOk) {
    SetLastError(code, "");
    transport::ReportConnectionFailure();
    return -1;
  }

  int read = 0;
  int result;
  try {
    result = ReadResponse(c, std::move(response), s, &read);
  } catch (const std::bad_alloc&) {
    result = -1;
  }
  if (result != 0) {
    SetLastError(c.failed);
    return result;
  }
  // The list ends after the last destination the response carried.
  if (read > 0) {
    if (c.destinations == Destinations::kLocs) s.locs.resize(read);
    if (c.destinations == Destinations::kGeoLocs) s.geo_locs.resize(read);
  }
  return 0;
}

template <typename T, T SessionState::*member, void (*writer)(const T&, std::string*)>
void Write(const SessionState& s, std::string* out) {
  writer(s.*member, out);
}

const Calculation kRoute{
    "CalcRoute", {4201, u8"CalcRouteに失敗しました"}, {4202, u8"CalcRoute Locがありません"},
    Destinations::kLocs, ResultRule::kExactlyZero,
    Write<CRParam, &SessionState::cr_param, WriteCRParam>, nullptr, nullptr,
    Points::kMarkup, true, false, Children::kRequired};
const Calculation kOptRoute{
    "CalcOptRoute", {4211, u8"CalcOptRouteに失敗しました"},
    {4212, u8"CalcOptRoute Locがありません"}, Destinations::kLocs,
    ResultRule::kContainsZero, Write<CRParam, &SessionState::cr_param, WriteCRParam>,
    nullptr, nullptr, Points::kMarkup, true, false, Children::kRequired};
const Calculation kStraightLine{
    "CalcStraightLine", {4221, u8"CalcStraightLineに失敗しました"},
    {4222, u8"CalcStraightLine Locがありません"}, Destinations::kLocs,
    ResultRule::kExactlyZero, Write<CSLParam, &SessionState::csl_param, WriteCSLParam>,
    nullptr, nullptr, Points::kMarkup, false, false, Children::kOptional};
const Calculation kArea{
    "CalcArea", {4001, u8"CalcAreaに失敗しました"}, {0, ""}, Destinations::kNone,
    ResultRule::kExactlyZero, Write<CAParam, &SessionState::ca_param, WriteCAParam>,
    nullptr, nullptr, Points::kChildren, false, false, Children::kRequired};
const Calculation kArea2{
    "CalcArea2", {4011, u8"CalcArea2に失敗しました"}, {0, ""}, Destinations::kNone,
    ResultRule::kExactlyZero, Write<CA2Param, &SessionState::ca2_param, WriteCA2Param>,
    "CA2Param", ReadCA2Echo, Points::kChildren, false, false, Children::kRequired};
const Calculation kArea3{
    "CalcArea3", {4021, u8"CalcArea3に失敗しました"}, {0, ""}, Destinations::kNone,
    ResultRule::kExactlyZero, Write<CA3Param, &SessionState::ca3_param, WriteCA3Param>,
    "CA3Param", ReadCA3Echo, Points::kChildren, false, false, Children::kRequired};
const Calculation kOneWay{
    "CalcOneWay", {4101, u8"CalcOneWayに失敗しました"},
    {4102, u8"CalcOneWay GeoLocがありません"}, Destinations::kGeoLocs,
    ResultRule::kExactlyZero, Write<COWParam, &SessionState::cow_param, WriteCOWParam>,
    nullptr, nullptr, Points::kNone, false, false, Children::kRequired};
const Calculation kOneWay2{
    "CalcOneWay2", {4111, u8"CalcOneWay2に失敗しました"},
    {4112, u8"CalcOneWay2 GeoLocがありません"}, Destinations::kGeoLocs,
    ResultRule::kExactlyZero, Write<COW2Param, &SessionState::cow2_param, WriteCOW2Param>,
    nullptr, nullptr, Points::kNone, false, false, Children::kRequired};
const Calculation kOneWay3{
    "CalcOneWay3", {4121, u8"CalcOneWay3に失敗しました"},
    {4122, u8"CalcOneWay3 GeoLocがありません"}, Destinations::kLocs,
    ResultRule::kExactlyZero, Write<COW3Param, &SessionState::cow3_param, WriteCOW3Param>,
    nullptr, nullptr, Points::kNone, false, false, Children::kRequired};
const Calculation kOneWay4{
    "CalcOneWay4", {4131, u8"CalcOneWay4に失敗しました"},
    {4132, u8"CalcOneWay4 GeoLocがありません"}, Destinations::kLocs,
    ResultRule::kExactlyZero, Write<COW4Param, &SessionState::cow4_param, WriteCOW4Param>,
    nullptr, nullptr, Points::kNone, false, true, Children::kRequired};

}  // namespace

int CalcRoute() { return Run(kRoute); }
int CalcOptRoute() { return Run(kOptRoute); }
int CalcStraightLine() { return Run(kStraightLine); }
int CalcArea() { return Run(kArea); }
int CalcArea2() { return Run(kArea2); }
int CalcArea3() { return Run(kArea3); }
int CalcOneWay() { return Run(kOneWay); }
int CalcOneWay2() { return Run(kOneWay2); }
int CalcOneWay3() { return Run(kOneWay3); }
int CalcOneWay4() { return Run(kOneWay4); }

int GetCOW4Trd(Trd* out, int destination, int section) {
  std::vector<std::vector<Trd>>& lists = Session().trd_lists;
  if (destination < 0 || static_cast<std::size_t>(destination) >= lists.size()) return 0;
  std::vector<Trd>& sections = lists[destination];
  if (section < 0 || static_cast<std::size_t>(section) >= sections.size()) return 0;
  if (out != nullptr) CopyTrd(out, &sections[section]);
  return 1;
}

}  // namespace kolvarin::distance
