/*
 * Works out distances, arcs and route orders on a spherical earth, and turns distances into travel
 * times and tolls. Interpolation and projection go through unit vectors: ToVec leaves degrees, the
 * vector helpers do the algebra, and FromVec returns to degrees where a position is wanted.
 * PlanLeg stretches a Distance into road metres and fills a Leg, whose fields SecondsAt later
 * reads. No function here keeps state between calls.
 */
#include "sim/geometry.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace kolvarin::sim {
namespace {

constexpr double kPi = 3.14159265358979323846;

double Radians(double degrees) { return degrees * kPi / 180; }
double Degrees(double radians) { return radians * 180 / kPi; }

struct Vec {
  double x = 0, y = 0, z = 0;
};

Vec ToVec(LonLat p) {
  double lat = Radians(p.lat), lon = Radians(p.lon);
  return {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
}

// Both angles come from ratios, so v need not have unit length.
LonLat FromVec(Vec v) {
  return {Degrees(std::atan2(v.y, v.x)), Degrees(std::atan2(v.z, std::hypot(v.x, v.y)))};
}

double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vec Cross(Vec a, Vec b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double Norm(Vec v) { return std::sqrt(Dot(v, v)); }

Vec Scale(Vec v, double s) { return {v.x * s, v.y * s, v.z * s}; }

Vec Minus(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// The angle between two unit vectors, exact for small and large angles.
double Angle(Vec a, Vec b) { return std::atan2(Norm(Cross(a, b)), Dot(a, b)); }

double MetresPerSecond(double kmh) { return kmh / 3.6; }

}  // namespace

double Distance(LonLat a, LonLat b) {
  double dlat = Radians(b.lat - a.lat), dlon = Radians(b.lon - a.lon);
  double h = std::sin(dlat / 2) * std::sin(dlat / 2) + std::cos(Radians(a.lat)) *
                                                           std::cos(Radians(b.lat)) *
                                                           std::sin(dlon / 2) * std::sin(dlon / 2);
  // Rounding can lift the root just above 1 for nearly opposite points, where asin would give NaN;
  // hence the cap.
  return 2 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

Arc::Arc(LonLat a, LonLat b) : a_(a) {
  Vec va = ToVec(a), vb = ToVec(b);
  a3_[0] = va.x;
  a3_[1] = va.y;
  a3_[2] = va.z;
  b3_[0] = vb.x;
  b3_[1] = vb.y;
  b3_[2] = vb.z;
  angle_ = Angle(va, vb);
  sine_ = std::sin(angle_);
}

LonLat Arc::At(double f) const {
  // Coincident ends have a sine of zero, which the weights below divide by.
  if (angle_ < 1e-12) return a_;
  // Spherical interpolation: the weights keep the result on the sphere and make equal steps of f
  // cover equal distances. At f = 0 they are 1 and 0, which gives a.
  double wa = std::sin((1 - f) * angle_) / sine_, wb = std::sin(f * angle_) / sine_;
  return FromVec({wa * a3_[0] + wb * b3_[0], wa * a3_[1] + wb * b3_[1], wa * a3_[2] + wb * b3_[2]});
}

LonLat Between(LonLat a, LonLat b, double f) { return Arc(a, b).At(f); }

LonLat Toward(LonLat from, double bearing, double metres) {
  double d = metres / kEarthRadius, theta = Radians(bearing);
  double lat1 = Radians(from.lat), lon1 = Radians(from.lon);
  double lat2 =
      std::asin(std::sin(lat1) * std::cos(d) + std::cos(lat1) * std::sin(d) * std::cos(theta));
  double lon2 = lon1 + std::atan2(std::sin(theta) * std::sin(d) * std::cos(lat1),
                                  std::cos(d) - std::sin(lat1) * std::sin(lat2));
  return {Degrees(lon2), Degrees(lat2)};
}

Projection Project(LonLat a, LonLat b, LonLat p) {
  Vec va = ToVec(a), vb = ToVec(b), vp = ToVec(p);
  Vec n = Cross(va, vb);
  double length = Norm(n);
  // Ends that coincide define no great circle, so the distance to a stands in for the distance
  // across.
  if (length < 1e-12) return {0, Distance(a, p)};
  n = Scale(n, 1 / length);
  double s = Dot(vp, n);
  // Removing the part of vp along the unit normal n leaves its shadow in the plane of the circle.
  // It is shorter than a unit vector, which atan2 below tolerates.
  Vec foot = Minus(vp, Scale(n, s));
  double total = Angle(va, vb);
  // The angle is signed about n: positive from a towards b, negative when the foot lies behind a.
  double along = std::atan2(Dot(Cross(va, foot), n), Dot(va, foot));
  return {along / total, std::abs(std::asin(std::clamp(s, -1.0, 1.0))) * kEarthRadius};
}

bool OnNetwork(LonLat p) {
  return std::isfinite(p.lon) && std::isfinite(p.lat) && p.lon >= 122 && p.lon <= 154 &&
         p.lat >= 20 && p.lat <= 46;
}

Tolls TollsFor(double expressway_metres) {
  Tolls t;
  if (expressway_metres <= 0) return t;
  double km = expressway_metres / 1000;
  // For 15 km, class S comes to 150 + 24.6 * 15 = 519 and is rounded to 520 yen.
  auto toll = [km](double factor) {
    return std::llround((kTollTerminal + kTollPerKm * factor * km) / 10) * 10;
  };
  t.ss = toll(0.8);
  t.s = toll(1.0);
  t.m = toll(1.2);
  t.l = toll(1.65);
  t.ll = toll(2.75);
  return t;
}

// Walks the leg in three pieces: access road, expressway, access road. With road 25000, entry 5000
// and exit 20000, the point at 10000 m takes 450 s at 40 km/h plus 225 s at 80 km/h, 675 s in all.
// Positions outside the road are clamped to its ends.
double Leg::SecondsAt(double metres) const {
  metres = std::clamp(metres, 0.0, road);
  if (expressway <= 0) return road > 0 ? seconds * metres / road : 0;
  double ordinary = MetresPerSecond(kOrdinaryKmh), fast = MetresPerSecond(kExpresswayKmh);
  if (metres <= entry) return metres / ordinary;
  if (metres <= exit) return entry / ordinary + (metres - entry) / fast;
  return entry / ordinary + expressway / fast + (metres - exit) / ordinary;
}

Leg PlanLeg(LonLat from, LonLat to, const RoadOptions& options) {
  Leg leg;
  leg.straight = Distance(from, to);
  leg.road = leg.straight * kRoadFactor;
  if (options.on_foot) {
    leg.seconds = leg.road / MetresPerSecond(kWalkingKmh);
    return leg;
  }
  // The threshold is what keeps exit beyond entry: 20000 m straight gives 25000 m of road, which
  // leaves 15000 m between the two access roads. Lowering it needs a check against kAccessRoad.
  if (!options.expressway || leg.straight < kExpresswayFrom) {
    leg.seconds = leg.road / MetresPerSecond(kOrdinaryKmh);
    return leg;
  }
  leg.entry = kAccessRoad;
  leg.exit = leg.road - kAccessRoad;
  leg.expressway = leg.exit - leg.entry;
  leg.expressway_seconds = leg.expressway / MetresPerSecond(kExpresswayKmh);
  leg.seconds = 2 * kAccessRoad / MetresPerSecond(kOrdinaryKmh) + leg.expressway_seconds;
  leg.tolls = TollsFor(leg.expressway);
  return leg;
}

double PathLength(const std::vector<LonLat>& points, const std::vector<std::size_t>& order) {
  double total = 0;
  for (std::size_t i = 1; i < order.size(); ++i) {
    total += Distance(points[order[i - 1]], points[order[i]]);
  }
  return total;
}

std::vector<std::size_t> OptimisedOrder(const std::vector<LonLat>& points) {
  const std::size_t n = points.size();
  std::vector<std::size_t> tour(n);
  std::iota(tour.begin(), tour.end(), std::size_t{0});
  if (n <= 3) {
    // Both possible orders contain the edge between points 1 and 2, so only the first edge
    // decides.
    if (n == 3 && Distance(points[0], points[2]) < Distance(points[0], points[1])) {
      std::swap(tour[1], tour[2]);
    }
    return tour;
  }
  std::vector<double> matrix(n * n);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i + 1; j < n; ++j) {
      matrix[i * n + j] = matrix[j * n + i] = Distance(points[i], points[j]);
    }
  }
  auto d = [&](std::size_t a, std::size_t b) { return matrix[a * n + b]; };

  // Nearest neighbour from the first point.
  std::vector<bool> visited(n, false);
  visited[0] = true;
  for (std::size_t k = 1; k < n; ++k) {
    std::size_t from = tour[k - 1], best = n;
    for (std::size_t c = 0; c < n; ++c) {
      // Here best == n means that no candidate has been taken yet. The strict comparison leaves
      // ties to the lowest index.
      if (!visited[c] && (best == n || d(from, c) < d(from, best))) best = c;
    }
    tour[k] = best;
    visited[best] = true;
  }

  // 2-opt on the open path: reversing tour[i..j] replaces the edges
  // (i-1, i) and (j, j+1) by (i-1, j) and (i, j+1); the last point has no
  // edge after it.
  constexpr int kMaxPasses = 1000;
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    bool improved = false;
    // Starting at 1 keeps the first point in place.
    for (std::size_t i = 1; i + 1 < n; ++i) {
      for (std::size_t j = i + 1; j < n; ++j) {
        // Read afresh for each j, because a reversal in the previous step may have changed
        // tour[i].
        std::size_t a = tour[i - 1], b = tour[i], c = tour[j];
        double before = d(a, b), after = d(a, c);
        if (j + 1 < n) {
          before += d(c, tour[j + 1]);
          after += d(b, tour[j + 1]);
        }
        // The margin of a micrometre stops rounding errors from passing as gains and swapping
        // equal tours back and forth.
        if (after < before - 1e-6) {
          std::reverse(tour.begin() + static_cast<std::ptrdiff_t>(i),
                       tour.begin() + static_cast<std::ptrdiff_t>(j) + 1);
          improved = true;
        }
      }
    }
    if (!improved) break;
  }
  return tour;
}

}  // namespace kolvarin::sim
