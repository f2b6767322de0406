// The calculations of the distance service.  Each is a description of what
// differs from the others; Calculate runs every one of them on the road of
// pipeline/: check the list, clear the results, copy the destinations,
// write the body, exchange, judge the result, read the records.
#include "distance/calculations.h"

#include <string>
#include <vector>

#include "distance/lists.h"
#include "frame/error.h"
#include "frame/session.h"
#include "pipeline/operation.h"
#include "records/copy.h"
#include "xml/record_xml.h"
#include "xml/response_document.h"

namespace kolvarin::distance {
namespace {

using pipeline::Reading;
using Stage = pipeline::Outcome::Stage;

// The list an operation sends and writes its figures back into.
enum class Destinations { kNone, kLocs, kGeoLocs };

// Where an answer's points, route nodes and toll sections are, below its
// response element.
constexpr char kPointsPath[] = "Pnts/Pnt";
constexpr char kRouteNodesPath[] = "Rns/Rn";
constexpr char kTollsPath[] = "Trds/Trd";

// The lists whose usual items are cut out of the body as it arrives: the
// points of markup, then the route nodes and toll sections.
constexpr xml::CutList kCutLists[] = {{kPointsPath, &records::kPnt},
                                      {kRouteNodesPath, &records::kRn},
                                      {kTollsPath, &records::kTrd}};

// How the points of an answer are read.
enum class Points {
  kNone,
  kMarkup,    // the first Lon and Lat inside each point; missing ones empty
  kChildren,  // Lon and Lat children, both required
};

// The parameter record an area answer echoes back: its children must all be
// there, and only its PolygonDetail is taken.
struct Echo {
  const records::RecordTable* table;  // null: no echo
  std::int32_t* (*polygon_detail)(SessionState& s);
};

// What differs from one calculation to the next.  A description starts as
// Calc(...): no list, no points, no route nodes, no echo, every NWInfo child
// required; the With... steps say what else it sends and reads.
struct Calculation {
  pipeline::Operation op;
  void (*write_param)(SessionState& s, std::string* out);
  Destinations destinations = Destinations::kNone;
  Failure empty = {0, ""};  // the failure of an empty list
  Points points = Points::kNone;
  bool route_nodes_and_tolls = false;
  bool toll_lists = false;  // per destination
  Echo echo = {nullptr, nullptr};
  xml::Children network_children = xml::Children::kRequired;

  constexpr Calculation WithList(Destinations list, const Failure& when_empty) const {
    Calculation c = *this;
    c.destinations = list;
    c.empty = when_empty;
    return c;
  }
  constexpr Calculation WithPoints(Points how) const {
    Calculation c = *this;
    c.points = how;
    return c.WithCutLists();
  }
  constexpr Calculation WithRouteNodesAndTolls() const {
    Calculation c = *this;
    c.route_nodes_and_tolls = true;
    return c.WithCutLists();
  }
  // The lists of kCutLists the calculation reads.
  constexpr Calculation WithCutLists() const {
    Calculation c = *this;
    bool markup = points == Points::kMarkup;
    c.op.cut_lists = markup ? kCutLists : route_nodes_and_tolls ? kCutLists + 1 : nullptr;
    c.op.cut_list_count = (markup ? 1u : 0u) + (route_nodes_and_tolls ? 2u : 0u);
    return c;
  }
  constexpr Calculation WithTollLists() const {
    Calculation c = *this;
    c.toll_lists = true;
    return c;
  }
  constexpr Calculation WithEcho(const records::RecordTable& table,
                                 std::int32_t* (*polygon_detail)(SessionState& s)) const {
    Calculation c = *this;
    c.echo = Echo{&table, polygon_detail};
    return c;
  }
  constexpr Calculation WithOptionalNetworkChildren() const {
    Calculation c = *this;
    c.network_children = xml::Children::kOptional;
    return c;
  }
};

bool ReadEcho(const Calculation& c, const pipeline::Answer& answer, SessionState& s) {
  std::vector<pugi::xml_node> nodes =
      answer.document.Select(answer.path + "/" + c.echo.table->name);
  if (nodes.empty()) return true;
  if (nodes.size() > 1) return false;
  const records::RecordTable& table = *c.echo.table;
  for (std::size_t i = 0; i < table.count; ++i) {
    if (!xml::Child(nodes.front(), table.fields[i].name)) return false;
  }
  *c.echo.polygon_detail(s) = xml::ParseInt(xml::Text(xml::Child(nodes.front(), "PolygonDetail")));
  return true;
}

bool ReadPointChildren(const std::vector<pugi::xml_node>& nodes, PointList* out) {
  out->Release();
  out->reserve(nodes.size(), nodes.size() * 2 * PointList::kTextMax);
  for (pugi::xml_node node : nodes) {
    pugi::xml_node lon = xml::Child(node, "Lon");
    pugi::xml_node lat = xml::Child(node, "Lat");
    if (!lon || !lat) return false;
    Pnt point{};
    xml::StoreResultText(point.Lon, xml::Text(lon));
    xml::StoreResultText(point.Lat, xml::Text(lat));
    out->push_back(point);
  }
  return true;
}

bool ReadTollLists(const pipeline::Answer& answer, SessionState& s) {
  std::vector<pugi::xml_node> entries = answer.document.Select(answer.path + "/TrdList/TrdList");
  s.trd_lists.assign(entries.size(), {});
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!xml::ReadList(xml::SelectFrom(entries[i], "Trds/Trd"), &s.trd_lists[i])) return false;
  }
  return true;
}

// Reads the answer into the session; *read receives how many destinations
// the answer carried.
Reading ReadAnswer(const Calculation& c, const pipeline::Answer& answer, SessionState& s,
                   int* read) {
  const xml::ResponseDocument& document = answer.document;
  const std::string& base = answer.path;
  if (c.echo.table != nullptr && !ReadEcho(c, answer, s)) return Reading::kUnreadable;
  int destinations = 0;
  if (c.destinations == Destinations::kLocs) {
    destinations = xml::ReadInPlace(document.Select(base + "/Locs/Loc"), &s.locs, false);
  } else if (c.destinations == Destinations::kGeoLocs) {
    destinations = xml::ReadInPlace(document.Select(base + "/GeoLocs/GeoLoc"), &s.geo_locs, false);
  }
  if (destinations < 0) return Reading::kUnreadable;
  *read = destinations;
  switch (c.points) {
    case Points::kNone:
      break;
    case Points::kMarkup:
      xml::ReadPnts(document, base + "/" + kPointsPath, answer.cuts.Of(kPointsPath), &s.pnts);
      break;
    case Points::kChildren:
      if (!ReadPointChildren(document.Select(base + "/" + kPointsPath), &s.pnts)) {
        return Reading::kUnreadable;
      }
      break;
  }
  if (c.route_nodes_and_tolls &&
      (!xml::ReadList(document, base + "/" + kRouteNodesPath, answer.cuts.Of(kRouteNodesPath),
                      &s.rns) ||
       !xml::ReadList(document, base + "/" + kTollsPath, answer.cuts.Of(kTollsPath), &s.trds))) {
    return Reading::kUnreadable;
  }
  if (c.toll_lists && !ReadTollLists(answer, s)) return Reading::kUnreadable;
  if (!xml::ReadAtMostOne(document.Select(base + "/NWInfo"), &s.nwinfo, c.network_children)) {
    return Reading::kUnreadable;
  }
  return Reading::kRead;
}

int Calculate(const Calculation& c) {
  SessionState& s = Session();
  std::size_t listed = c.destinations == Destinations::kLocs      ? s.locs.size()
                       : c.destinations == Destinations::kGeoLocs ? s.geo_locs.size()
                                                                  : 1;
  if (listed == 0) {
    SetLastError(c.empty);
    return 0;
  }
  pipeline::Call call;
  call.identity = &s.distance_environ;
  auto write_body = [&](std::string* body) {
    c.write_param(s, body);
    ClearResults();
    if (c.destinations == Destinations::kLocs) WriteRequestLocs(body);
    if (c.destinations == Destinations::kGeoLocs) WriteRequestGeoLocs(body);
  };
  call.write_body = write_body;
  int carried = 0;
  auto read = [&](const pipeline::Answer& answer) { return ReadAnswer(c, answer, s, &carried); };
  call.read = read;

  pipeline::Outcome outcome = pipeline::Run(c.op, call);
  switch (outcome.stage) {
    case Stage::kDone:
      // The list ends after the last destination the answer carried.
      if (carried > 0 && c.destinations == Destinations::kLocs) {
        s.locs.resize(static_cast<std::size_t>(carried));
      }
      if (carried > 0 && c.destinations == Destinations::kGeoLocs) {
        s.geo_locs.resize(static_cast<std::size_t>(carried));
      }
      return 0;
    case Stage::kRefused:
      return outcome.value;
    case Stage::kNoMemory:
      return 0;
    case Stage::kExchange:
    case Stage::kUnreadable:
    case Stage::kOverflow:
      break;
  }
  return -1;
}

template <typename T, T SessionState::*member>
void WriteParam(SessionState& s, std::string* out) {
  xml::WriteRecord(out, records::TableForm(*records::kTableOf<T>), &(s.*member));
}

// A calculation of operation `name` that sends the parameter record T.
template <typename T, T SessionState::*param>
constexpr Calculation Calc(const char* name, const Failure& failed,
                           xml::ResultRule rule = xml::ResultRule::kExactlyZero) {
  return Calculation{pipeline::Operation{name, &xml::kCalculationEnvelope, rule, failed,
                                         pipeline::OnExchangeFailure::kExchangeCode},
                     WriteParam<T, param>};
}

using D = Destinations;

const Calculation kRoute = Calc<CRParam, &SessionState::cr_param>("CalcRoute", failure::kCalcRoute)
                               .WithList(D::kLocs, failure::kCalcRouteEmpty)
                               .WithPoints(Points::kMarkup)
                               .WithRouteNodesAndTolls();
// Any result containing 0 accepts an optimised route.
const Calculation kOptRoute =
    Calc<CRParam, &SessionState::cr_param>("CalcOptRoute", failure::kCalcOptRoute,
                                           xml::ResultRule::kContainsZero)
        .WithList(D::kLocs, failure::kCalcOptRouteEmpty)
        .WithPoints(Points::kMarkup)
        .WithRouteNodesAndTolls();
const Calculation kStraightLine =
    Calc<CSLParam, &SessionState::csl_param>("CalcStraightLine", failure::kCalcStraightLine)
        .WithList(D::kLocs, failure::kCalcStraightLineEmpty)
        .WithPoints(Points::kMarkup)
        .WithOptionalNetworkChildren();
const Calculation kArea = Calc<CAParam, &SessionState::ca_param>("CalcArea", failure::kCalcArea)
                              .WithPoints(Points::kChildren);
const Calculation kArea2 =
    Calc<CA2Param, &SessionState::ca2_param>("CalcArea2", failure::kCalcArea2)
        .WithPoints(Points::kChildren)
        .WithEcho(records::kCA2Param, [](SessionState& s) { return &s.ca2_param.PolygonDetail; });
const Calculation kArea3 =
    Calc<CA3Param, &SessionState::ca3_param>("CalcArea3", failure::kCalcArea3)
        .WithPoints(Points::kChildren)
        .WithEcho(records::kCA3Param, [](SessionState& s) { return &s.ca3_param.PolygonDetail; });
const Calculation kOneWay =
    Calc<COWParam, &SessionState::cow_param>("CalcOneWay", failure::kCalcOneWay)
        .WithList(D::kGeoLocs, failure::kCalcOneWayEmpty);
const Calculation kOneWay2 =
    Calc<COW2Param, &SessionState::cow2_param>("CalcOneWay2", failure::kCalcOneWay2)
        .WithList(D::kGeoLocs, failure::kCalcOneWay2Empty);
const Calculation kOneWay3 =
    Calc<COW3Param, &SessionState::cow3_param>("CalcOneWay3", failure::kCalcOneWay3)
        .WithList(D::kLocs, failure::kCalcOneWay3Empty);
const Calculation kOneWay4 =
    Calc<COW4Param, &SessionState::cow4_param>("CalcOneWay4", failure::kCalcOneWay4)
        .WithList(D::kLocs, failure::kCalcOneWay4Empty)
        .WithTollLists();

}  // namespace

std::vector<const pipeline::Operation*> Operations() {
  std::vector<const pipeline::Operation*> all;
  for (const Calculation* c : {&kRoute, &kOptRoute, &kStraightLine, &kArea, &kArea2, &kArea3,
                               &kOneWay, &kOneWay2, &kOneWay3, &kOneWay4}) {
    all.push_back(&c->op);
  }
  return all;
}

int CalcRoute() { return Calculate(kRoute); }
int CalcOptRoute() { return Calculate(kOptRoute); }
int CalcStraightLine() { return Calculate(kStraightLine); }
int CalcArea() { return Calculate(kArea); }
int CalcArea2() { return Calculate(kArea2); }
int CalcArea3() { return Calculate(kArea3); }
int CalcOneWay() { return Calculate(kOneWay); }
int CalcOneWay2() { return Calculate(kOneWay2); }
int CalcOneWay3() { return Calculate(kOneWay3); }
int CalcOneWay4() { return Calculate(kOneWay4); }

int GetCOW4Trd(Trd* out, int destination, int section) {
  std::vector<std::vector<Trd>>& lists = Session().trd_lists;
  if (destination < 0 || static_cast<std::size_t>(destination) >= lists.size()) return 0;
  std::vector<Trd>& sections = lists[static_cast<std::size_t>(destination)];
  if (section < 0 || static_cast<std::size_t>(section) >= sections.size()) return 0;
  if (out != nullptr) records::Copy(out, &sections[static_cast<std::size_t>(section)]);
  return 1;
}

}  // namespace kolvarin::distance
