// The distance service: routes, optimised routes, straight lines, reachable
// areas, one-way figures and the generic distance command.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "sim/geometry.h"
#include "sim/handlers.h"
#include "sim/records.h"
#include "sim/soap.h"
#include "sim/text.h"

namespace kolvarin::sim {

const AreaForm kArea{"CAParam", false, false};
const AreaForm kArea2{"CA2Param", false, true};
const AreaForm kArea3{"CA3Param", true, true};

const OneWayForm kOneWay{"COWParam", false, true, false, false};
const OneWayForm kOneWay2{"COW2Param", false, true, true, false};
const OneWayForm kOneWay3{"COW3Param", true, false, true, false};
const OneWayForm kOneWay4{"COW4Param", true, false, true, true};

namespace {

constexpr char kExpresswayName[] = "高速自動車国道";
constexpr double kPi = 3.14159265358979323846;

// The largest polygon detail: 16 << 4 = 256 vertices.
constexpr int kMaxPolygonDetail = 4;

// The radius of the generic command's ENUMNEARNODE when it names none.
constexpr int kDefaultNearRadius = 10000;

// Walking outranks the expressway setting. Entry 0 stands for travel with the expressway and entry
// 1 for travel without it, so the table needs at least these two entries in this order.
const Network& NetworkFor(const RoadOptions& road) {
  return Networks()[road.expressway && !road.on_foot ? 0 : 1];
}

// The first argument is a copy that serves as the accumulator; the caller's figures change only
// where it assigns the result back.
Tolls Sum(Tolls a, const Tolls& b) {
  a.ss += b.ss;
  a.s += b.s;
  a.m += b.m;
  a.l += b.l;
  a.ll += b.ll;
  return a;
}

// The name of an interchange: that of the nearest municipality without its
// last character (市, 区, 町 or 村), then "IC".
std::string InterchangeName(const Gazetteer& gazetteer, LonLat at) {
  // The result of Nearest is used without a test, so the gazetteer must hold at least one place.
  std::string name = gazetteer.Nearest(at.lon, at.lat, nullptr)->name;
  for (std::string_view suffix : {"市", "区", "町", "村"}) {
    // The suffixes are several bytes long in UTF-8, so whole suffixes are compared and cut. A name
    // that is nothing but a suffix stays whole, and at most one is removed: 横浜市 gives 横浜IC.
    if (name.size() > suffix.size() &&
        std::string_view(name).substr(name.size() - suffix.size()) == suffix) {
      name.resize(name.size() - suffix.size());
      break;
    }
  }
  return name + "IC";
}

// ---------------------------------------------------------------------------
// Routes.

// What a route calculation is asked to give.
struct RouteRequest {
  RoadOptions road;
  int points = 0;  // shape points: 0 or less none, 1 one a kilometre of road, n > 1 exactly n
  bool nodes = false;
  bool sections = false;
  bool highway = false;
  bool tolls = false;
};

// With n stops, n at least 1, there are n - 1 legs. The writers below index both lists in step and
// rely on this.
struct Route {
  std::vector<Location> stops;  // in the order travelled
  std::vector<Leg> legs;        // legs[i] goes from stops[i] to stops[i + 1]
};

Route Plan(std::vector<Location> stops, const RoadOptions& road) {
  Route route;
  route.stops = std::move(stops);
  // The legs are planned from route.stops, since the parameter has been moved from by now.
  for (std::size_t i = 1; i < route.stops.size(); ++i) {
    route.legs.push_back(PlanLeg(route.stops[i - 1].at, route.stops[i].at, road));
  }
  return route;
}

void WritePoints(Answer& answer, pugi::xml_node out, const Route& route, int points, int limit) {
  // The element is written even when no points are wanted; it then stays empty.
  pugi::xml_node list = out.append_child("Pnts");
  if (points <= 0) return;
  std::string markup;
  if (points == 1) {
    std::vector<std::size_t> segments;
    // The count starts at 1 for the first stop, and each leg adds one point per segment. Legs of
    // 2400 m and 800 m give 3 and 1 segments, so 5 points. The minimum of one segment makes a leg
    // of no length still contribute its end point.
    std::size_t total = 1;
    for (const Leg& leg : route.legs) {
      segments.push_back(
          std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(leg.road / 1000))));
      total += segments.back();
    }
    // The total is known before any markup is made. If one point a kilometre would exceed the
    // limit, the method falls through to the even spacing below with exactly `limit` points.
    if (total <= static_cast<std::size_t>(limit)) {
      AppendPnt(&markup, route.stops.front().at);
      for (std::size_t i = 0; i < route.legs.size(); ++i) {
        Arc arc(route.stops[i].at, route.stops[i + 1].at);
        // k starts at 1 because the leg's start is already there, either as the first stop or as
        // the end of the leg before.
        for (std::size_t k = 1; k <= segments[i]; ++k) {
          AppendPnt(&markup, arc.At(static_cast<double>(k) / static_cast<double>(segments[i])));
        }
      }
      answer.AddMarkup(list, std::move(markup));
      return;
    }
    points = limit;
  }
  // Exactly `points` points, evenly spaced along the road.
  markup.reserve(static_cast<std::size_t>(points) * 56);
  // start_of[i] is the road distance at which leg i begins; the extra last element is the length
  // of the whole route. Its differences match the legs' road lengths, not their straight ones.
  std::vector<double> start_of{0};
  std::vector<Arc> arcs;
  for (std::size_t i = 0; i < route.legs.size(); ++i) {
    start_of.push_back(start_of.back() + route.legs[i].road);
    arcs.emplace_back(route.stops[i].at, route.stops[i + 1].at);
  }
  const double total = start_of.back();
  // The leg index only moves forward, because s grows with k. A distance that falls exactly on a
  // stop stays with the leg that ends there.
  std::size_t leg = 0;
  for (int k = 0; k + 1 < points; ++k) {
    // For 5 points on 8000 m of road the loop gives 0, 2000, 4000 and 6000 m. The last point is
    // written after the loop, so it is the final stop itself without rounding error. With a single
    // point the loop does not run, and nothing is divided by zero.
    double s = total * static_cast<double>(k) / static_cast<double>(points - 1);
    while (leg + 1 < route.legs.size() && s > start_of[leg + 1]) ++leg;
    const double road = route.legs[leg].road;
    // A leg without length has no fraction to compute, so its start is used. The clamp keeps
    // rounding from carrying a point past either end of the leg.
    double f = road > 0 ? std::clamp((s - start_of[leg]) / road, 0.0, 1.0) : 0.0;
    AppendPnt(&markup, arcs[leg].At(f));
  }
  AppendPnt(&markup, route.stops.back().at);
  answer.AddMarkup(list, std::move(markup));
}

// A route node inside a leg: a municipality passed, or an interchange.
struct Passing {
  // `place` is set for kPlace only; for the two interchange kinds it is null and must not be
  // followed.
  enum Kind { kPlace, kEntry, kExit } kind;
  double metres;  // of road from the leg's start
  const Place* place;
};

// The municipalities that a leg passes near, and its interchanges, in order.
std::vector<Passing> Passings(const Gazetteer& gazetteer, const Location& from, const Location& to,
                              const Leg& leg) {
  std::vector<Passing> out;
  // The corridor is 3 per cent of the straight length, held between 3 and 15 km: a leg of 200 km
  // looks 6 km to each side, one of 50 km would get 1.5 km and is raised to 3 km.
  const double corridor = std::clamp(0.03 * leg.straight, 3000.0, 15000.0);
  const double margin = 2000;
  for (const Place& p : gazetteer.places()) {
    // The end points' own municipalities are left out because they appear as stops. They are
    // recognised by address, so a Location must point into this gazetteer's list and not to a
    // copy.
    if (p.level != kMunicipalityLevel || &p == from.place || &p == to.place) continue;
    Projection at = Project(from.at, to.at, {p.lon, p.lat});
    double along = at.along * leg.straight;
    // The margin keeps municipalities close to either stop out of the list; a leg of 4 km or less
    // can therefore pass none.
    if (at.across <= corridor && along > margin && along < leg.straight - margin) {
      // The fraction is scaled to road metres, the measure of leg.entry and leg.exit, so that
      // places and interchanges can be sorted together.
      out.push_back({Passing::kPlace, at.along * leg.road, &p});
    }
  }
  if (leg.expressway > 0) {
    out.push_back({Passing::kEntry, leg.entry, nullptr});
    out.push_back({Passing::kExit, leg.exit, nullptr});
  }
  // At equal distances the order of insertion holds: places come before interchanges, and the
  // entry comes before the exit.
  std::stable_sort(out.begin(), out.end(),
                   [](const Passing& a, const Passing& b) { return a.metres < b.metres; });
  return out;
}

void WriteRn(pugi::xml_node list, int loc_flag, bool expressway_follows, const std::string& code,
             const std::string& name, double metres, double seconds, int ic_type,
             const Tolls& tolls, LonLat at) {
  pugi::xml_node rn = list.append_child("Rn");
  AddInt(rn, "LocFlag", loc_flag);
  AddInt(rn, "LinkFlag", expressway_follows ? 1 : 0);
  Add(rn, "NLCode", code);
  Add(rn, "Name", name);
  // Minutes and seconds are rounded separately from the same figure, so 90 s gives a Time of 2 and
  // a DSec of 90.
  AddInt(rn, "Time", std::llround(seconds / 60));
  AddInt(rn, "DSec", std::llround(seconds));
  AddInt(rn, "Dist", std::llround(metres));
  AddInt(rn, "ICType", ic_type);
  WriteTolls(rn, tolls);
  AddFixed(rn, "Lon", at.lon, 6);
  AddFixed(rn, "Lat", at.lat, 6);
}

// The route nodes: each stop (LocFlag 1), the municipalities passed and the
// interchanges (ICType 1 entry, 2 exit), with the figures from the start.
void WriteNodes(pugi::xml_node out, const Gazetteer& gazetteer, const Route& route) {
  pugi::xml_node list = out.append_child("Rns");
  // These totals run from the start of the route to the last stop handled; a passing adds its own
  // part without changing them.
  double metres = 0, seconds = 0;
  Tolls tolls;
  for (std::size_t i = 0; i < route.stops.size(); ++i) {
    const Location& stop = route.stops[i];
    if (i > 0) {
      const Location& from = route.stops[i - 1];
      const Leg& leg = route.legs[i - 1];
      for (const Passing& p : Passings(gazetteer, from, stop, leg)) {
        LonLat at = Between(from.at, stop.at, leg.road > 0 ? p.metres / leg.road : 0);
        // The flag describes the road that follows the node, so the range includes the entry and
        // excludes the exit, where ordinary road begins again.
        bool on_expressway = leg.expressway > 0 && p.metres >= leg.entry && p.metres < leg.exit;
        double m = metres + p.metres, s = seconds + leg.SecondsAt(p.metres);
        if (p.kind == Passing::kPlace) {
          // A municipality is given at its own position, not at the nearest point of the leg,
          // while its time and distance are those of the leg.
          WriteRn(list, 0, on_expressway, NodeCode(*p.place), p.place->name, m, s, 0, tolls,
                  {p.place->lon, p.place->lat});
        } else {
          const Place* near = gazetteer.Nearest(at.lon, at.lat, nullptr);
          bool entry = p.kind == Passing::kEntry;
          // The toll falls due at the exit. The entry and the places on the expressway still show
          // the total from before the leg, the exit shows it with this leg's tolls added. The
          // suffix tells entry and exit apart even if both lie nearest to the same municipality.
          WriteRn(list, 0, entry, NodeCode(*near) + (entry ? "-IN" : "-OUT"),
                  InterchangeName(gazetteer, at), m, s, entry ? 1 : 2,
                  entry ? tolls : Sum(tolls, leg.tolls), at);
        }
      }
      // The totals move on only after the passings are written, because those count from the leg's
      // start, and before the stop's own row, which must include the whole leg.
      metres += leg.road;
      seconds += leg.seconds;
      tolls = Sum(tolls, leg.tolls);
    }
    // A node named in the request is kept as it was given; only a blank one is replaced by the
    // code of the stop's place.
    std::string code = TrimBlanks(stop.node).empty() ? NodeCode(*stop.place) : stop.node;
    WriteRn(list, 1, false, code, stop.place->name, metres, seconds, 0, tolls, stop.at);
  }
}

// The toll section of a leg that uses the expressway.
void WriteSection(pugi::xml_node list, const Gazetteer& gazetteer, LonLat from, LonLat to,
                  const Leg& leg) {
  // The interchanges are placed by their share of the leg's road, so the leg must have a road
  // length above zero. Callers come here only for legs with an expressway part.
  pugi::xml_node trd = list.append_child("Trd");
  Add(trd, "InRdName", kExpresswayName);
  Add(trd, "InICName", InterchangeName(gazetteer, Between(from, to, leg.entry / leg.road)));
  Add(trd, "OutRdName", kExpresswayName);
  Add(trd, "OutICName", InterchangeName(gazetteer, Between(from, to, leg.exit / leg.road)));
  WriteTolls(trd, leg.tolls);
  // This is the length on the expressway alone, without the access roads that the leg's own
  // distance includes.
  AddInt(trd, "Dist", std::llround(leg.expressway));
}

void WriteRoute(const Call& call, pugi::xml_node out, const Route& route,
                const RouteRequest& request) {
  pugi::xml_node locs = out.append_child("Locs");
  for (std::size_t i = 0; i < route.stops.size(); ++i) {
    // Each stop carries the figures of the one leg that leads to it, and the first stop has empty
    // ones. This differs from the route nodes, whose figures add up from the start.
    Figures figures =
        i == 0 ? Figures{} : FiguresOf(route.legs[i - 1], request.highway, request.tolls);
    WriteLoc(locs, route.stops[i], figures);
  }
  WritePoints(call.answer, out, route, request.points, call.limits.points);
  if (request.nodes) {
    WriteNodes(out, call.gazetteer, route);
  } else {
    out.append_child("Rns");
  }
  // Like Rns above, the element is present but empty when its contents were not asked for.
  pugi::xml_node trds = out.append_child("Trds");
  if (request.sections) {
    for (std::size_t i = 0; i < route.legs.size(); ++i) {
      if (route.legs[i].expressway > 0) {
        WriteSection(trds, call.gazetteer, route.stops[i].at, route.stops[i + 1].at, route.legs[i]);
      }
    }
  }
  WriteNWInfo(out, NetworkFor(request.road));
}

int CalculateRoute(const Call& call, pugi::xml_node out, pugi::xml_node locs,
                   const RouteRequest& request, bool optimise) {
  std::vector<Location> stops;
  int limit = optimise ? call.limits.optimised_locations : call.limits.route_locations;
  // All checks are made before WriteRoute adds anything, so a refused calculation leaves no
  // half-written route.
  if (int code = ReadLocs(call.gazetteer, locs, limit, &stops); code != kOk) return code;
  if (stops.size() < 2) return kTooFewLocations;
  if (request.points > call.limits.points) return kTooManyPoints;
  if (optimise) {
    std::vector<LonLat> at;
    for (const Location& s : stops) at.push_back(s.at);
    std::vector<Location> ordered;
    // The stops are moved out one by one, so the order has to name each index once; a repeated
    // index would give a stop that has already been emptied.
    for (std::size_t i : OptimisedOrder(at)) ordered.push_back(std::move(stops[i]));
    stops = std::move(ordered);
  }
  WriteRoute(call, out, Plan(std::move(stops), request.road), request);
  return kOk;
}

int RouteCalculation(Call& call, bool optimise) {
  pugi::xml_node param = Child(call.request, "CRParam");
  if (!param) return kMalformed;
  Numbers n;
  // These three have no effect on the route. They are read so that a bad number in them is noticed
  // by the check below.
  for (const char* name : {"Datum", "CoordinateFormat", "CalcKind"}) n.Int(param, name);
  RouteRequest r;
  r.road.on_foot = n.Int(param, "Transport") == 1;
  // RouteKind matters only for travel by road; on foot the expressway stays off whatever it says.
  r.road.expressway = n.Int(param, "RouteKind") != 1 && !r.road.on_foot;
  r.points = n.Int(param, "PntsOutput");
  r.nodes = n.Int(param, "RnsOutput") != 0;
  r.sections = n.Int(param, "TrdsOutput") != 0;
  r.highway = n.Int(param, "HighwayOutput") != 0;
  r.tolls = n.Int(param, "TollOutput") != 0;
  // One check after the last read covers all the numbers, so none of the values may be acted on
  // above it.
  if (!n.ok()) return kMalformed;
  return CalculateRoute(call, call.out, Child(call.request, "Locs"), r, optimise);
}

// ---------------------------------------------------------------------------
// Areas.

struct AreaRequest {
  int kind = 0;  // 0: AreaRange is minutes of travel; 1: metres of road
  int range = 0;
  // The default of 1 gives 32 vertices and holds for requests whose form does not carry a detail.
  int detail = 1;  // 16 << detail vertices
  RoadOptions road;
};

// The straight-line reach of an area's limit, or 0 when the limit is out of
// the account's range.
double Reach(const AreaRequest& r, const Limits& limits) {
  // Zero serves as the refusal, so a range of zero or less counts as out of range too.
  if (r.range <= 0) return 0;
  if (r.kind == 1) {
    // The limit is measured along the road. Dividing by the road factor turns it into the straight
    // distance that WriteArea needs.
    return r.range <= limits.area_metres ? r.range / kRoadFactor : 0;
  }
  if (r.kind != 0 || r.range > limits.area_minutes) return 0;
  double seconds = r.range * 60.0, road;
  if (r.road.on_foot) {
    // Dividing km/h by 3.6 gives metres a second, so `road` is in metres in all the branches.
    road = seconds * kWalkingKmh / 3.6;
  } else if (!r.road.expressway) {
    road = seconds * kOrdinaryKmh / 3.6;
  } else {
    // The access road is driven at ordinary speed and only the time left after it at expressway
    // speed. At exactly the access time both formulas give kAccessRoad, so the reach does not jump
    // there.
    double access = kAccessRoad / (kOrdinaryKmh / 3.6);
    road = seconds <= access ? seconds * kOrdinaryKmh / 3.6
                             : kAccessRoad + (seconds - access) * kExpresswayKmh / 3.6;
  }
  return road / kRoadFactor;
}

// The outline of the area: a closed polygon (its first point repeated at
// the end) whose radius varies with the direction, as roads reach further
// one way than another.
void WriteArea(pugi::xml_node out, LonLat start, double reach, int detail,
               const RoadOptions& road) {
  pugi::xml_node list = out.append_child("Pnts");
  // The shift needs a detail that is not negative; callers clamp it or leave the default.
  const int vertices = 16 << detail;
  // The phases depend on nothing but the start point, so the same request gives the same outline
  // again.
  const double phase1 = std::fmod(start.lon * 7.31 + start.lat * 3.17, 2 * kPi);
  const double phase2 = std::fmod(start.lon * 2.71 - start.lat * 5.23, 2 * kPi);
  // The loop runs once more than there are vertices, and the modulo brings the last angle back to
  // 0, which makes the closing point identical to the first. A detail of 1 writes 33 points.
  for (int k = 0; k <= vertices; ++k) {
    double theta = 2 * kPi * (k % vertices) / vertices;
    // The factor lies between 0.6 and 1.0, as the two waves take away or add at most 0.2 around
    // 0.8, so no vertex goes beyond `reach`. Whole multiples of theta make the outline meet itself
    // after a full turn.
    double shape = 0.8 + 0.12 * std::sin(3 * theta + phase1) + 0.08 * std::sin(5 * theta + phase2);
    WritePnt(list, Toward(start, theta * 180 / kPi, reach * shape));
  }
  WriteNWInfo(out, NetworkFor(road));
}

// Reads and places the start point of an area or one-way parameter record;
// returns the result code, and the start point's element.
int ReadStart(const Gazetteer& gazetteer, pugi::xml_node param, bool plain, Location* start,
              pugi::xml_node* element) {
  *element = Child(param, plain ? "StartPnt" : "StartGeoPnt");
  // The element is handed out before this test, so the caller can look at it whatever code comes
  // back.
  if (!*element) return kMalformed;
  std::string lon = ChildText(*element, "Lon"), lat = ChildText(*element, "Lat");
  // The start point's node is NodeCode in the area records, Node elsewhere.
  std::string node = ChildText(*element, "Node");
  if (!plain && TrimBlanks(node).empty()) node = ChildText(*element, "NodeCode");
  // A plain start has no address fields; these stay empty, and it is placed by coordinates or node
  // alone.
  std::string code, zip, search;
  if (!plain) {
    code = ChildText(*element, "AddrCode");
    zip = ChildText(*element, "ZipCode");
    search = ChildText(*element, "SearchString");
  }
  start->node = node;
  return Locate(gazetteer, {lon, lat, node, code, zip, search}, start) ? kOk : kUnplaced;
}

// The parameter record of an area answer, as the request gave it, with the
// start point where it was placed and the polygon detail used.
void EchoAreaParam(pugi::xml_node out, const AreaForm& form, pugi::xml_node param,
                   pugi::xml_node start_element, const Location& start, int detail) {
  Numbers n;  // the numbers were checked before
  pugi::xml_node echo = out.append_child(form.param);
  for (const char* name : {"Datum", "CoordinateFormat", "CalcKind",
                           form.plain_start ? "Transport" : "NotUseHiway", "PolygonKind"}) {
    // The parsed number is written, not the request's own text.
    AddInt(echo, name, n.Int(param, name));
  }
  pugi::xml_node s = echo.append_child(form.plain_start ? "StartPnt" : "StartGeoPnt");
  if (!form.plain_start) {
    Add(s, "SearchString", ChildText(start_element, "SearchString"));
    AddInt(s, "GeoLevel", n.Int(start_element, "GeoLevel"));
    for (const char* name : {"AddrCode", "Address", "RestAddress", "ZipCode"}) {
      Add(s, name, ChildText(start_element, name));
    }
  }
  // The coordinates are the placed ones, so a start given only by address or node comes back with
  // a position.
  AddFixed(s, "Lon", start.at.lon, 6);
  AddFixed(s, "Lat", start.at.lat, 6);
  Add(s, form.plain_start ? "Node" : "NodeCode", start.node);
  for (const char* name :
       {"AreaKind", "AreaRange", "PolygonLevel", "DonutPolygonLevel", "AreaDirection"}) {
    AddInt(echo, name, n.Int(param, name));
  }
  // This is the value after clamping: a request for 9 comes back as 4, matching the 256 vertices
  // drawn.
  AddInt(echo, "PolygonDetail", detail);
}

// ---------------------------------------------------------------------------
// The generic distance command.

// The eighteen fields of the command's Param record, in order; the answer
// echoes them.
constexpr const char* kParamFields[] = {
    "Datum",
    "CoordinateFormat",
    "CalcKind",
    "NotUseHiway",
    "LocsOutput",
    "PntsOutput",
    "RnsOutput",
    "TrdsOutput",
    "CalcRoute_HighwayOutput",
    "CalcRoute_TollOutput",
    "CalcRoute_RouteKind",
    "CalcArea_StartNode",
    "CalcArea_StartLon",
    "CalcArea_StartLat",
    "CalcArea_AreaKind",
    "CalcArea_Range",
    "CalcArea_PolygonLevel",
    "CalcArea_AreaDirection",
};

// The start coordinates count as text here, because Locate takes them as strings; the remaining
// fields go through Numbers.
bool IsTextField(std::string_view name) {
  return name == "CalcArea_StartNode" || name == "CalcArea_StartLon" || name == "CalcArea_StartLat";
}

// The position the command's Param names for CALCAREA and ENUMNEARNODE.
int ParamStart(const Call& call, pugi::xml_node param, Location* start) {
  std::string lon = ChildText(param, "CalcArea_StartLon");
  std::string lat = ChildText(param, "CalcArea_StartLat");
  std::string node = ChildText(param, "CalcArea_StartNode");
  start->node = node;
  // The command has no address fields, so the address code, postal code and search text are passed
  // empty.
  return Locate(call.gazetteer, {lon, lat, node, "", "", ""}, start) ? kOk : kUnplaced;
}

int NearestNodes(const Call& call, pugi::xml_node command, pugi::xml_node out) {
  std::vector<Location> locations;
  int code =
      ReadLocs(call.gazetteer, Child(command, "Locs"), call.limits.route_locations, &locations);
  if (code != kOk) return code;
  pugi::xml_node list = out.append_child("Locs");
  for (const Location& l : locations) {
    // The copy keeps the other fields of the request's location; only node and position are
    // replaced. The original is still needed for the distance between the two.
    Location node = l;
    node.node = NodeCode(*l.place);
    node.at = {l.place->lon, l.place->lat};
    Figures f;
    f.dist = std::llround(Distance(l.at, node.at));
    WriteLoc(list, node, f);
  }
  WriteNWInfo(out, Networks()[0]);
  return kOk;
}

int NodesNear(const Call& call, pugi::xml_node param, int radius, pugi::xml_node out) {
  Location start;
  if (int code = ParamStart(call, param, &start); code != kOk) return code;
  // The default is set before the comparison, so it too has to fit within the account's limit.
  if (radius <= 0) radius = kDefaultNearRadius;
  if (radius > call.limits.area_metres) return kBadRange;
  std::vector<std::pair<double, const Place*>> near;
  for (const Place& p : call.gazetteer.places()) {
    if (p.level != kMunicipalityLevel) continue;
    double d = Distance(start.at, {p.lon, p.lat});
    // The radius is inclusive, and the distance is the straight one, not that of the road.
    if (d <= radius) near.emplace_back(d, &p);
  }
  // Nearest first; places at equal distance keep the order of the gazetteer.
  std::stable_sort(near.begin(), near.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  pugi::xml_node list = out.append_child("Locs");
  for (const auto& [d, p] : near) {
    Location l;
    l.place = p;
    l.at = {p->lon, p->lat};
    l.node = NodeCode(*p);
    l.tag = p->full_name;
    Figures f;
    f.dist = std::llround(d);
    WriteLoc(list, l, f);
  }
  WriteNWInfo(out, Networks()[0]);
  return kOk;
}

}  // namespace

int RunRoute(Call& call) { return RouteCalculation(call, false); }

int RunOptimisedRoute(Call& call) { return RouteCalculation(call, true); }

int RunStraightLine(Call& call) {
  pugi::xml_node param = Child(call.request, "CSLParam");
  if (!param) return kMalformed;
  Numbers n;
  n.Int(param, "Datum");
  n.Int(param, "CoordinateFormat");
  if (!n.ok()) return kMalformed;
  std::vector<Location> stops;
  int code =
      ReadLocs(call.gazetteer, Child(call.request, "Locs"), call.limits.route_locations, &stops);
  if (code != kOk) return code;
  if (stops.size() < 2) return kTooFewLocations;
  pugi::xml_node locs = call.out.append_child("Locs");
  for (std::size_t i = 0; i < stops.size(); ++i) {
    Figures f;
    if (i > 0) {
      double metres = Distance(stops[i - 1].at, stops[i].at);
      // The time is the straight distance at ordinary road speed, without the factor for the bends
      // of real roads. Each stop's figures count from the stop before it.
      double seconds = metres / (kOrdinaryKmh / 3.6);
      f.time = std::llround(seconds / 60);
      f.dsec = std::llround(seconds);
      f.dist = std::llround(metres);
    }
    WriteLoc(locs, stops[i], f);
  }
  pugi::xml_node pnts = call.out.append_child("Pnts");
  for (const Location& s : stops) WritePnt(pnts, s.at);
  WriteNWInfo(call.out, Networks()[0]);
  return kOk;
}

int RunArea(Call& call, const AreaForm& form) {
  pugi::xml_node param = Child(call.request, form.param);
  if (!param) return kMalformed;
  Numbers n;
  AreaRequest r;
  if (form.plain_start) {
    r.road.on_foot = n.Int(param, "Transport") == 1;
    // The plain form has no switch for the expressway: whoever does not walk may use it.
    r.road.expressway = !r.road.on_foot;
  } else {
    r.road.expressway = n.Int(param, "NotUseHiway") == 0;
  }
  r.kind = n.Int(param, "AreaKind");
  r.range = n.Int(param, "AreaRange");
  // Forms without an echo do not read the field and keep the default detail. Values outside 0 to 4
  // are drawn in rather than refused.
  if (form.echo) r.detail = std::clamp(n.Int(param, "PolygonDetail"), 0, kMaxPolygonDetail);
  for (const char* name : {"Datum", "CoordinateFormat", "CalcKind", "PolygonKind", "PolygonLevel",
                           "DonutPolygonLevel", "AreaDirection"}) {
    n.Int(param, name);
  }
  Location start;
  pugi::xml_node start_element;
  int code = ReadStart(call.gazetteer, param, form.plain_start, &start, &start_element);
  // GeoLevel is read even if the start could not be placed, so that its number is covered by the
  // check that follows.
  if (start_element) n.Int(start_element, "GeoLevel");
  // A bad number outranks a start that could not be placed: such a request is reported as
  // malformed, not as unplaced.
  if (!n.ok()) return kMalformed;
  if (code != kOk) return code;
  double reach = Reach(r, call.limits);
  if (reach <= 0) return kBadRange;
  // The echo waits until the reach is accepted, and it has to precede the outline in the answer.
  if (form.echo) EchoAreaParam(call.out, form, param, start_element, start, r.detail);
  WriteArea(call.out, start.at, reach, r.detail, r.road);
  return kOk;
}

int RunOneWay(Call& call, const OneWayForm& form) {
  pugi::xml_node param = Child(call.request, form.param);
  if (!param) return kMalformed;
  Numbers n;
  RoadOptions road;
  if (form.plain_start) {
    road.on_foot = n.Int(param, "Transport") == 1;
    road.expressway = !road.on_foot;
  } else {
    road.expressway = n.Int(param, "NotUseHiway") == 0;
  }
  const int kind = n.Int(param, "AreaKind"), range = n.Int(param, "AreaRange");
  // Forms without switches give highway and toll figures; the request can turn them off only where
  // the form has the fields.
  bool highway = true, tolls = true, sections = form.toll_lists;
  if (form.switches) {
    highway = n.Int(param, "HighwayOutput") != 0;
    tolls = n.Int(param, "TollOutput") != 0;
  }
  if (form.toll_lists) sections = n.Int(param, "TrdsOutput") != 0;
  Location start;
  pugi::xml_node start_element;
  int code = ReadStart(call.gazetteer, param, form.plain_start, &start, &start_element);
  if (!n.ok()) return kMalformed;
  if (code != kOk) return code;

  std::vector<Location> destinations;
  const int limit = call.limits.one_way_destinations;
  code = form.geo_locs
             ? ReadGeoLocs(call.gazetteer, Child(call.request, "GeoLocs"), limit, &destinations)
             : ReadLocs(call.gazetteer, Child(call.request, "Locs"), limit, &destinations);
  if (code != kOk) return code;
  if (destinations.empty()) return kTooFewLocations;

  // Both lists run parallel to `destinations`, and the loops below use one index for all three.
  std::vector<Leg> legs;
  std::vector<bool> reached;
  for (const Location& d : destinations) {
    legs.push_back(PlanLeg(start.at, d.at, road));
    const Leg& leg = legs.back();
    // A range of zero or less means no limit. Kind 1 compares metres of road, any other kind
    // minutes: with a range of 30, a leg of 1800 s is still within and one of 1801 s is not.
    bool within = range <= 0 || (kind == 1 ? leg.road <= range : leg.seconds <= range * 60.0);
    reached.push_back(within);
  }
  pugi::xml_node list = call.out.append_child(form.geo_locs ? "GeoLocs" : "Locs");
  for (std::size_t i = 0; i < destinations.size(); ++i) {
    // A destination out of range keeps its row with the figures for unreachable, so the answer has
    // one row for each destination, in the request's order.
    Figures f = reached[i] ? FiguresOf(legs[i], highway, tolls) : Unreachable();
    if (form.geo_locs) {
      WriteGeoLoc(list, destinations[i], f);
    } else {
      WriteLoc(list, destinations[i], f);
    }
  }
  if (form.toll_lists) {
    pugi::xml_node lists = call.out.append_child("TrdList");
    for (std::size_t i = 0; i < destinations.size(); ++i) {
      // Each destination gets its own list, even an empty one, because the lists are matched to
      // destinations by position alone.
      pugi::xml_node trds = lists.append_child("TrdList").append_child("Trds");
      if (sections && reached[i] && legs[i].expressway > 0) {
        WriteSection(trds, call.gazetteer, start.at, destinations[i].at, legs[i]);
      }
    }
  }
  WriteNWInfo(call.out, NetworkFor(road));
  return kOk;
}

int RunDistanceCommand(Call& call) {
  pugi::xml_node command = Child(call.request, "DistCalc");
  pugi::xml_node param = Child(command, "Param");
  if (!command || !param) return kMalformed;
  Numbers n;
  for (const char* name : kParamFields) {
    // The whole record is checked whatever the command is, so a bad number in a field the command
    // does not use also fails the call.
    if (!IsTextField(name)) n.Int(param, name);
  }
  if (!n.ok()) return kMalformed;

  // Environ and Param are added before the command word is looked at, so they are already in the
  // answer when a command below ends with an error code.
  WriteEnviron(call.out, IdentityFor(call, Child(command, "Environ"), Service::kRvws), "WSUrl");
  pugi::xml_node echo = call.out.append_child("Param");
  for (const char* name : kParamFields) {
    if (IsTextField(name)) {
      Add(echo, name, ChildText(param, name));
    } else {
      AddInt(echo, name, n.Int(param, name));
    }
  }

  const std::string word = CommandWord(ChildText(command, "Command"));
  RouteRequest route;
  // Either field can rule out the expressway. The command has no field for walking, so on_foot
  // keeps its default.
  route.road.expressway =
      n.Int(param, "NotUseHiway") == 0 && n.Int(param, "CalcRoute_RouteKind") != 1;
  if (word == "CALCROUTE" || word == "CALCOPTROUTE") {
    route.points = n.Int(param, "PntsOutput");
    route.nodes = n.Int(param, "RnsOutput") != 0;
    route.sections = n.Int(param, "TrdsOutput") != 0;
    route.highway = n.Int(param, "CalcRoute_HighwayOutput") != 0;
    route.tolls = n.Int(param, "CalcRoute_TollOutput") != 0;
    // The two words differ only in the last argument, which selects the reordering of stops and
    // the limit on their number.
    return CalculateRoute(call, call.out, Child(command, "Locs"), route, word == "CALCOPTROUTE");
  }
  if (word == "CALCAREA") {
    Location start;
    if (int code = ParamStart(call, param, &start); code != kOk) return code;
    AreaRequest area;
    area.kind = n.Int(param, "CalcArea_AreaKind");
    area.range = n.Int(param, "CalcArea_Range");
    // The detail comes from the PolygonLevel field here, clamped to the same bounds as in RunArea.
    area.detail = std::clamp(n.Int(param, "CalcArea_PolygonLevel"), 0, kMaxPolygonDetail);
    area.road = route.road;
    double reach = Reach(area, call.limits);
    if (reach <= 0) return kBadRange;
    WriteArea(call.out, start.at, reach, area.detail, area.road);
    return kOk;
  }
  if (word == "GETNETWORKINFO") {
    WriteNWInfo(call.out, Networks()[0]);
    return kOk;
  }
  if (word == "GETNEARESTNODE") return NearestNodes(call, command, call.out);
  if (word == "ENUMNEARNODE")
    return NodesNear(call, param, n.Int(param, "CalcArea_Range"), call.out);
  // An unknown word is noticed only after the parameters have passed, so a request with both
  // faults is reported as malformed.
  return kUnknownCommand;
}

}  // namespace kolvarin::sim
