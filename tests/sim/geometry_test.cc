// The simulator's geometry and road model: distances on the earth, the
// legs of a road, and the order of an optimised route against the best one.
#include "sim/geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include "sim_fixture.h"

namespace sim_test {
namespace {

using kolvarin::sim::LonLat;

// On a sphere of radius 6371 km a degree of latitude is 6371000 * pi / 180, about 111195 metres.
// The city pair is checked against the fixture's own Haversine, a second calculation to compare
// with.
TEST(Geometry, DistancesAreThoseOfTheAtlas) {
  // A degree of latitude, and Tokyo's office to Osaka's.
  EXPECT_NEAR(kolvarin::sim::Distance({135, 35}, {135, 36}), 111195, 10);
  EXPECT_NEAR(kolvarin::sim::Distance({kShinjuku.lon, kShinjuku.lat}, {kOsaka.lon, kOsaka.lat}),
              Haversine(kShinjuku, kOsaka), 0.01);
  // Equal points must give exactly zero, not a small rounding remainder or a NaN.
  EXPECT_EQ(kolvarin::sim::Distance({139, 35}, {139, 35}), 0);
}

TEST(Geometry, PointsBetweenLieOnTheGreatCircleInProportion) {
  LonLat a{kSapporo.lon, kSapporo.lat}, b{kNaha.lon, kNaha.lat};
  const double whole = kolvarin::sim::Distance(a, b);
  // The fractions 0 and 1 are included because there the point falls on an end of the path and one
  // of the two distances vanishes.
  for (double f : {0.0, 0.1, 0.5, 0.9, 1.0}) {
    LonLat p = kolvarin::sim::Between(a, b, f);
    // Both partial distances are checked: a point off the great circle could match one of them,
    // but the two could not add up to the whole.
    EXPECT_NEAR(kolvarin::sim::Distance(a, p), f * whole, 0.5) << f;
    EXPECT_NEAR(kolvarin::sim::Distance(p, b), (1 - f) * whole, 0.5) << f;
    // Projecting the point back must return the fraction it was made from, which ties Project to
    // Between.
    kolvarin::sim::Projection on = kolvarin::sim::Project(a, b, p);
    EXPECT_NEAR(on.along, f, 1e-6);
    EXPECT_LT(on.across, 0.5);
  }
}

TEST(Geometry, TowardGoesTheDistanceInTheDirection) {
  LonLat from{kNagoya.lon, kNagoya.lat};
  for (double bearing : {0.0, 90.0, 200.0}) {
    LonLat to = kolvarin::sim::Toward(from, bearing, 25000);
    EXPECT_NEAR(kolvarin::sim::Distance(from, to), 25000, 0.5) << bearing;
  }
  // Bearings are degrees clockwise from north: 0 raises the latitude and 90 raises the longitude.
  EXPECT_GT(kolvarin::sim::Toward(from, 0, 1000).lat, from.lat);
  EXPECT_GT(kolvarin::sim::Toward(from, 90, 1000).lon, from.lon);
}

TEST(Geometry, AProjectionMeasuresTheDistanceOffTheLine) {
  // A point 0.1 degree east of the middle of a segment of a meridian.
  kolvarin::sim::Projection on = kolvarin::sim::Project({136, 35}, {136, 37}, {136.1, 36});
  EXPECT_NEAR(on.along, 0.5, 1e-4);
  EXPECT_NEAR(on.across, Haversine(136, 36, 136.1, 36), 5);
  // The fraction is not clamped to the segment. A point at latitude 34 lies half a segment before
  // the start, giving about -0.5, and one at 38 gives about 1.5.
  EXPECT_LT(kolvarin::sim::Project({136, 35}, {136, 37}, {136, 34}).along, 0);
  EXPECT_GT(kolvarin::sim::Project({136, 35}, {136, 37}, {136, 38}).along, 1);
}

TEST(RoadModel, ALongLegTakesTheExpresswayBetweenItsAccessRoads) {
  kolvarin::sim::Leg leg = kolvarin::sim::PlanLeg({135, 35}, {137, 35}, {});
  // The road is taken as a quarter longer than the straight line.
  EXPECT_NEAR(leg.road, 1.25 * leg.straight, 1e-6);
  EXPECT_EQ(leg.entry, 5000);
  EXPECT_NEAR(leg.exit, leg.road - 5000, 1e-6);
  // The two access roads of 5000 metres are driven at 40 km/h, which takes 900 seconds together,
  // and the part between them at 80 km/h. This is why the time at the entry, 5000 metres on, is
  // 450.
  EXPECT_NEAR(leg.seconds, 10000 / (40 / 3.6) + leg.expressway / (80 / 3.6), 1e-6);
  EXPECT_NEAR(leg.SecondsAt(0), 0, 1e-9);
  EXPECT_NEAR(leg.SecondsAt(5000), 450, 1e-6);
  EXPECT_NEAR(leg.SecondsAt(leg.road), leg.seconds, 1e-6);
  EXPECT_NEAR(leg.SecondsAt(2 * leg.road), leg.seconds, 1e-6) << "clamped to the leg";
  // Tolls: 150 yen plus 24.6 yen a kilometre, by class, to the ten yen.
  const double km = leg.expressway / 1000;
  // Over 50 km, class s pays 150 + 1230 = 1380 yen. The factor 2.75 of class ll applies to the
  // rate per kilometre and not to the fixed 150, giving 3532.5, which rounds to 3530.
  EXPECT_EQ(leg.tolls.s, std::llround((150 + 24.6 * km) / 10) * 10);
  EXPECT_EQ(leg.tolls.ll, std::llround((150 + 24.6 * 2.75 * km) / 10) * 10);
}

TEST(RoadModel, ShortLegsAndAvoidingLegsStayOnOrdinaryRoads) {
  // A tenth of a degree of longitude at latitude 35 is about 9 km, well below the 20 km checked
  // next. The far leg of two degrees is about 182 km, so there the option alone keeps it off the
  // expressway.
  kolvarin::sim::Leg near = kolvarin::sim::PlanLeg({135, 35}, {135.1, 35}, {});
  EXPECT_LT(near.straight, 20000);
  EXPECT_EQ(near.expressway, 0);
  EXPECT_EQ(near.tolls.s, 0);
  kolvarin::sim::RoadOptions avoid;
  avoid.expressway = false;
  kolvarin::sim::Leg far = kolvarin::sim::PlanLeg({135, 35}, {137, 35}, avoid);
  EXPECT_EQ(far.expressway, 0);
  EXPECT_NEAR(far.seconds, far.road / (40 / 3.6), 1e-6);
}

// The shortest open path from the first point, by trying every order.
double BestLength(const std::vector<LonLat>& points) {
  std::vector<std::size_t> order(points.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // A negative length marks that no order has been measured yet.
  double best = -1;
  // The order begins sorted, so next_permutation reaches every arrangement of the points after the
  // first, which stays fixed. Eight points give 7! = 5040 paths, so the sets must stay small. At
  // least one point is needed, as the range starts one past the beginning.
  do {
    double length = kolvarin::sim::PathLength(points, order);
    if (best < 0 || length < best) best = length;
  } while (std::next_permutation(order.begin() + 1, order.end()));
  return best;
}

TEST(OptimisedOrder, IsNearTheBestOrderAndKeepsTheStart) {
  // The fixed seed gives the same sequence of random numbers in each run, so a failure can be
  // repeated.
  std::mt19937 random(42);
  std::uniform_real_distribution<double> lon(135, 140), lat(33, 37);
  for (int set = 0; set < 20; ++set) {
    std::vector<LonLat> points(8);
    for (LonLat& p : points) p = {lon(random), lat(random)};
    std::vector<std::size_t> order = kolvarin::sim::OptimisedOrder(points);
    ASSERT_EQ(order.size(), points.size());
    EXPECT_EQ(order[0], 0u);
    std::vector<std::size_t> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    // Sorted, the order must read 0, 1, 2 and so on, which proves that each point is visited
    // exactly once.
    for (std::size_t i = 0; i < sorted.size(); ++i) ASSERT_EQ(sorted[i], i) << "set " << set;
    // The order may be up to 5 percent longer than the best one, since it need not be the optimum.
    EXPECT_LE(kolvarin::sim::PathLength(points, order), 1.05 * BestLength(points)) << "set " << set;
  }
}

TEST(OptimisedOrder, OfPointsOnALineVisitsThemInTurn) {
  std::vector<LonLat> points = {{135.0, 35}, {135.4, 35}, {135.1, 35}, {135.3, 35}, {135.2, 35}};
  // The longitudes 135.0, 135.1, 135.2, 135.3 and 135.4 belong to the indices 0, 2, 4, 3 and 1.
  EXPECT_EQ(kolvarin::sim::OptimisedOrder(points), (std::vector<std::size_t>{0, 2, 4, 3, 1}));
}

}  // namespace
}  // namespace sim_test
