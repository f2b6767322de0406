// Positions on the earth and the simulated road network: great-circle
// distances, points along a great circle, the figures of a road leg, and the
// order of an optimised route.
#ifndef KOLVARIN_TOOLS_SIM_GEOMETRY_H_
#define KOLVARIN_TOOLS_SIM_GEOMETRY_H_

#include <cstddef>
#include <vector>

namespace kolvarin::sim {

struct LonLat {
  double lon = 0;  // WGS84 degrees
  double lat = 0;
};

// The mean radius of the earth, in metres.
constexpr double kEarthRadius = 6371008.8;

// The great-circle distance between two positions, in metres.
double Distance(LonLat a, LonLat b);

// The position a fraction f (0 to 1) of the way from a to b along the great
// circle.
LonLat Between(LonLat a, LonLat b, double f);

// The same for many positions along one arc.
class Arc {
 public:
  Arc(LonLat a, LonLat b);
  LonLat At(double f) const;

 private:
  LonLat a_;
  double a3_[3], b3_[3];
  double angle_, sine_;
};

// The position `metres` away from `from` in the direction `bearing`
// (degrees clockwise from north).
LonLat Toward(LonLat from, double bearing, double metres);

// Where p lies against the great-circle segment a-b: the fraction of the
// segment at the foot of its perpendicular (outside 0 to 1 when beyond an
// end) and its distance from the great circle in metres.
struct Projection {
  double along = 0;
  double across = 0;
};
Projection Project(LonLat a, LonLat b, LonLat p);

// True when a position lies where the simulated road network is: the
// islands of Japan, roughly.
bool OnNetwork(LonLat p);

// ---------------------------------------------------------------------------
// The road model.  A road between two positions is kRoadFactor times as long
// as the great circle.  Legs whose ends are at least kExpresswayFrom apart in
// a straight line use the expressway between kAccessRoad of ordinary road at
// each end; shorter legs, legs that avoid expressways and legs on foot use
// ordinary roads only.

constexpr double kRoadFactor = 1.25;
constexpr double kOrdinaryKmh = 40;
constexpr double kExpresswayKmh = 80;
constexpr double kWalkingKmh = 4.8;
constexpr double kExpresswayFrom = 20000;  // metres in a straight line
constexpr double kAccessRoad = 5000;       // metres of road at each end

struct RoadOptions {
  bool expressway = true;  // false: ordinary roads only
  bool on_foot = false;    // walking speed, ordinary roads only
};

// Expressway tolls by vehicle class, in yen: a terminal charge plus a rate
// per kilometre, scaled by class (SS light, S ordinary, M medium, L large,
// LL extra large) and rounded to 10 yen.
struct Tolls {
  long long ss = 0, s = 0, m = 0, l = 0, ll = 0;
};
constexpr double kTollTerminal = 150;
constexpr double kTollPerKm = 24.6;
Tolls TollsFor(double expressway_metres);

struct Leg {
  double straight = 0;    // great-circle metres
  double road = 0;        // road metres
  double entry = 0;       // road metres from the start to the expressway (0: no expressway)
  double exit = 0;        // road metres from the start to the end of the expressway
  double expressway = 0;  // exit - entry
  double seconds = 0;     // travel time
  double expressway_seconds = 0;
  Tolls tolls;

  // Travel time from the start to `metres` along the road.
  double SecondsAt(double metres) const;
};

Leg PlanLeg(LonLat from, LonLat to, const RoadOptions& options);

// ---------------------------------------------------------------------------
// The order of an optimised route: the first position stays first, the
// others are visited in the order a nearest-neighbour tour improved by 2-opt
// moves gives (an open path, measured in great-circle distance).
std::vector<std::size_t> OptimisedOrder(const std::vector<LonLat>& points);

// The great-circle length of the path through `points` in `order`.
double PathLength(const std::vector<LonLat>& points, const std::vector<std::size_t>& order);

}  // namespace kolvarin::sim

#endif  // KOLVARIN_TOOLS_SIM_GEOMETRY_H_
