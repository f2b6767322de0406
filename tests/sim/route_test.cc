// Routes, optimised routes and straight lines from the simulator, through
// the library: figures consistent with the distances, shape points as many
// as asked for, route nodes and toll sections along the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "sim_fixture.h"

namespace sim_test {
namespace {

using sim_test::operator<<;

// Dist is in metres and DSec in seconds, so speeds are held in metres a second: about 11.1 for 40
// km/h and 22.2 for 80 km/h.
constexpr double kKmh40 = 40 / 3.6, kKmh80 = 80 / 3.6;

class Route : public SimTest {
 protected:
  // Routes Shinjuku to Osaka with every output switched on.
  void RouteTokyoOsaka(int points) {
    CRParam p{};
    p.PntsOutput = points;
    p.RnsOutput = 1;
    p.TrdsOutput = 1;
    p.HighwayOutput = 1;
    p.TollOutput = 1;
    // A failed ASSERT returns from this helper alone; the test that called it goes on to its own
    // checks.
    ASSERT_EQ(NVX_RVWS_SetCRParam(&p), 1);
    SetLocs({MakeLoc(kShinjuku, "Tokyo"), MakeLoc(kOsaka, "Osaka")});
    ASSERT_EQ(NVX_RVWS_CalcRoute(), 0) << ReadLastError();
  }
};

TEST_F(Route, TokyoToOsakaIsLongerThanTheStraightLineAndDrivenAtRoadSpeeds) {
  RouteTokyoOsaka(500);
  const double straight = Haversine(kShinjuku, kOsaka);
  ASSERT_GT(straight, 390000);
  ASSERT_LT(straight, 405000);

  std::vector<Loc> locs = LocsNow();
  ASSERT_EQ(locs.size(), 2u);
  EXPECT_STREQ(locs[0].Tag, "Tokyo");
  EXPECT_STREQ(locs[1].Tag, "Osaka");
  EXPECT_EQ(locs[0].Dist, 0);
  EXPECT_EQ(locs[0].Time, 0);
  const Loc& osaka = locs[1];
  // The simulated road is 1.25 times the straight distance, as later tests check more closely. For
  // about 397.6 km that is 497 km, inside the 477 to 517 km allowed here.
  EXPECT_GT(osaka.Dist, 1.2 * straight);
  EXPECT_LT(osaka.Dist, 1.3 * straight);
  // Rounding to the nearest minute is off by 30 s at most: 100 s becomes 2 minutes, 20 s away. A
  // Time cut down to whole minutes could be off by 59 s.
  EXPECT_NEAR(osaka.Time * 60.0, osaka.DSec, 30) << "Time is minutes, DSec seconds";
  double speed = osaka.Dist / static_cast<double>(osaka.DSec);
  // The leg mixes ordinary road at 40 km/h with expressway at 80 km/h, so its average has to fall
  // strictly between them.
  EXPECT_GT(speed, kKmh40);
  EXPECT_LT(speed, kKmh80);
  EXPECT_GT(osaka.HighwayDist, 0);
  EXPECT_LT(osaka.HighwayDist, osaka.Dist);
  EXPECT_NEAR(osaka.HighwayDSec, osaka.HighwayDist / kKmh80, 2);
  EXPECT_NEAR(osaka.HighwayTime * 60.0, osaka.HighwayDSec, 30);
  EXPECT_GT(osaka.Toll_SS, 0);
  // The order is strict, so two toll classes swapped or copied into each other's field would fail.
  EXPECT_LT(osaka.Toll_SS, osaka.Toll_S);
  EXPECT_LT(osaka.Toll_S, osaka.Toll_M);
  EXPECT_LT(osaka.Toll_M, osaka.Toll_L);
  EXPECT_LT(osaka.Toll_L, osaka.Toll_LL);
  EXPECT_EQ(osaka.Toll_S % 10, 0) << "tolls are whole tens of yen";
}

TEST_F(Route, ShapePointsRunFromTheFirstLocationToTheLastAtEvenSpacing) {
  RouteTokyoOsaka(500);
  std::vector<Pnt> pnts = PntsNow();
  ASSERT_EQ(pnts.size(), 500u);
  EXPECT_NEAR(Number(pnts.front().Lon), kShinjuku.lon, 1e-6);
  EXPECT_NEAR(Number(pnts.front().Lat), kShinjuku.lat, 1e-6);
  EXPECT_NEAR(Number(pnts.back().Lon), kOsaka.lon, 1e-6);
  EXPECT_NEAR(Number(pnts.back().Lat), kOsaka.lat, 1e-6);
  // 500 points enclose 499 gaps of about 797 m. The straight distance is divided, not Dist,
  // because the points lie along the direct line; 497 km of road would give steps near 996 m.
  const double step = Haversine(kShinjuku, kOsaka) / 499;
  for (std::size_t i = 1; i < pnts.size(); ++i) {
    double gap = Haversine(Number(pnts[i - 1].Lon), Number(pnts[i - 1].Lat), Number(pnts[i].Lon),
                           Number(pnts[i].Lat));
    ASSERT_NEAR(gap, step, 5) << "between points " << i - 1 << " and " << i;
  }
}

TEST_F(Route, RouteNodesCountFromTheStartAndEndAtTheLastLocation) {
  RouteTokyoOsaka(0);
  // LocsNow returns a temporary vector, so the record is copied; a reference into it would dangle
  // after this statement.
  const Loc osaka = LocsNow()[1];
  std::vector<Rn> rns = RnsNow();
  ASSERT_GE(rns.size(), 4u);
  EXPECT_EQ(rns.front().LocFlag, 1);
  EXPECT_EQ(rns.front().Dist, 0);
  EXPECT_EQ(rns.back().LocFlag, 1);
  // Node figures run on from the start, so the last node carries the totals of the whole leg, give
  // or take rounding.
  EXPECT_NEAR(rns.back().Dist, osaka.Dist, 1);
  EXPECT_NEAR(rns.back().DSec, osaka.DSec, 1);
  EXPECT_EQ(rns.back().Toll_S, osaka.Toll_S);
  EXPECT_EQ(Utf8Of(rns.back().Name), kOsaka.name);
  int entries = 0, exits = 0;
  for (std::size_t i = 0; i < rns.size(); ++i) {
    if (i > 0) {
      EXPECT_GE(rns[i].Dist, rns[i - 1].Dist) << "node " << i;
      EXPECT_GE(rns[i].DSec, rns[i - 1].DSec) << "node " << i;
    }
    EXPECT_STRNE(rns[i].Name, "") << "node " << i;
    // The nodes are counted because the checks inside these branches would not run at all if no
    // node had the type.
    if (rns[i].ICType == 1) {
      ++entries;
      EXPECT_EQ(rns[i].Dist, 5000) << "the expressway begins after 5 km";
      EXPECT_EQ(rns[i].LinkFlag, 1);
    }
    if (rns[i].ICType == 2) {
      ++exits;
      // The exit mirrors the entry, 5 km before the end. It depends on the length of the leg,
      // hence the metre of tolerance that the entry does not get.
      EXPECT_NEAR(rns[i].Dist, osaka.Dist - 5000, 1);
    }
  }
  EXPECT_EQ(entries, 1);
  EXPECT_EQ(exits, 1);
}

TEST_F(Route, TheExpresswayLegIsOneTollSection) {
  RouteTokyoOsaka(0);
  const Loc osaka = LocsNow()[1];
  std::vector<Trd> trds = TrdsNow();
  ASSERT_EQ(trds.size(), 1u);
  EXPECT_NEAR(trds[0].Dist, osaka.HighwayDist, 1);
  EXPECT_EQ(trds[0].Toll_S, osaka.Toll_S);
  EXPECT_EQ(trds[0].Toll_LL, osaka.Toll_LL);
  std::string in = Utf8Of(trds[0].InICName), out = Utf8Of(trds[0].OutICName);
  // "IC" is two single bytes in UTF-8, so cutting by bytes works even after multi-byte characters.
  // A name shorter than two bytes would make substr throw.
  EXPECT_EQ(in.substr(in.size() - 2), "IC") << in;
  EXPECT_EQ(out.substr(out.size() - 2), "IC") << out;
  EXPECT_NE(in, out);
  NWInfo nw{};
  ASSERT_EQ(NVX_RVWS_GetNWInfo(&nw), 1);
  EXPECT_STRNE(nw.Folder, "");
  EXPECT_EQ(nw.IsTollExist, 1);
}

// Zero or less asks for no points, 1 for one a kilometre, and from 2 up the number is exact, with
// least equal to most.
struct PointsCase {
  int asked;
  int least;  // the count expected, or the range for one a kilometre
  int most;
};

class ShapePoints : public Route, public ::testing::WithParamInterface<PointsCase> {};

TEST_P(ShapePoints, AreAsManyAsAsked) {
  RouteTokyoOsaka(GetParam().asked);
  EXPECT_GE(NVX_RVWS_GetPntsCount(), GetParam().least);
  EXPECT_LE(NVX_RVWS_GetPntsCount(), GetParam().most);
}

// A road of about 497 km: one point a kilometre gives about 498.
INSTANTIATE_TEST_SUITE_P(Counts, ShapePoints,
                         ::testing::Values(PointsCase{0, 0, 0}, PointsCase{-3, 0, 0},
                                           PointsCase{1, 490, 505}, PointsCase{2, 2, 2},
                                           PointsCase{1000, 1000, 1000},
                                           PointsCase{100000, 100000, 100000}));

TEST_F(Route, ThroughThreeCitiesEachLocationHoldsTheLegThatReachesIt) {
  CRParam p{};
  p.RnsOutput = 1;
  p.TrdsOutput = 1;
  ASSERT_EQ(NVX_RVWS_SetCRParam(&p), 1);
  SetLocs({MakeLoc(kShinjuku, "a"), MakeLoc(kNagoya, "b"), MakeLoc(kOsaka, "c")});
  ASSERT_EQ(NVX_RVWS_CalcRoute(), 0) << ReadLastError();
  std::vector<Loc> locs = LocsNow();
  ASSERT_EQ(locs.size(), 3u);
  EXPECT_NEAR(locs[1].Dist, 1.25 * Haversine(kShinjuku, kNagoya), 1000);
  EXPECT_NEAR(locs[2].Dist, 1.25 * Haversine(kNagoya, kOsaka), 1000);
  // Nodes count on through Nagoya while each Loc holds one leg, so the last node matches the sum;
  // 2 m leaves a metre of rounding for each leg.
  EXPECT_NEAR(RnsNow().back().Dist, locs[1].Dist + locs[2].Dist, 2);
  // Sections are kept per leg and not joined at Nagoya. They also show that expressways are used,
  // so the zeros below come from the switches and not from the road.
  EXPECT_EQ(NVX_RVWS_GetTrdsCount(), 2);
  EXPECT_EQ(locs[1].HighwayDist, 0) << "HighwayOutput is off";
  EXPECT_EQ(locs[1].Toll_S, 0) << "TollOutput is off";
}

struct RoadCase {
  const char* name;
  City from, to;
  int route_kind, transport;
  double speed;  // metres a second over the whole leg
};

class RoadSpeeds : public Route, public ::testing::WithParamInterface<RoadCase> {};

TEST_P(RoadSpeeds, GiveTheTime) {
  const RoadCase& c = GetParam();
  CRParam p{};
  p.RouteKind = c.route_kind;
  p.Transport = c.transport;
  // Both outputs are on so that the zeros checked at the end mean no expressway was used, not that
  // the figures were left out.
  p.HighwayOutput = 1;
  p.TollOutput = 1;
  ASSERT_EQ(NVX_RVWS_SetCRParam(&p), 1);
  SetLocs({MakeLoc(c.from, "from"), MakeLoc(c.to, "to")});
  ASSERT_EQ(NVX_RVWS_CalcRoute(), 0) << ReadLastError();
  const Loc to = LocsNow()[1];
  EXPECT_NEAR(to.Dist, 1.25 * Haversine(c.from, c.to), 2);
  // From Shinjuku to Shibuya, 3.35 km straight become 4.19 km of road and, at 11.1 m/s, about 377
  // s.
  EXPECT_NEAR(to.DSec, to.Dist / c.speed, 2);
  EXPECT_EQ(to.HighwayDist, 0);
  EXPECT_EQ(to.Toll_S, 0);
}

// Each case stays off the expressway for its own reason: 4.2 km of road is too short for one that
// begins and ends 5 km from the ends of the leg, RouteKind 1 avoids it, and Transport 1 goes at
// 4.8 km/h.
INSTANTIATE_TEST_SUITE_P(
    OrdinaryRoads, RoadSpeeds,
    ::testing::Values(RoadCase{"ShortLeg", kShinjuku, kShibuya, 0, 0, kKmh40},
                      RoadCase{"ExpresswaysAvoided", kShinjuku, kOsaka, 1, 0, kKmh40},
                      RoadCase{"OnFoot", kShinjuku, kYokohama, 0, 1, 4.8 / 3.6}),
    CaseName<RoadCase>);

struct RefusedCase {
  const char* name;
  std::vector<Loc> locs;
  int result;
};

class RefusedRoutes : public Route, public ::testing::WithParamInterface<RefusedCase> {};

// The return value tells the kinds of refusal apart; the last error has the same code for all of
// them.
TEST_P(RefusedRoutes, ReturnTheServicesResultWithTheRouteFailure) {
  SetLocs(GetParam().locs);
  EXPECT_EQ(NVX_RVWS_CalcRoute(), GetParam().result);
  LastError e = ReadLastError();
  EXPECT_EQ(e.code, 4201) << e;
  EXPECT_EQ(NVX_RVWS_GetPntsCount(), 0);
}

// A lone location gives 2. A second location that cannot be placed gives 3, whether its
// coordinates are abroad or blank.
INSTANTIATE_TEST_SUITE_P(
    Results, RefusedRoutes,
    ::testing::Values(RefusedCase{"OneLocation", {MakeLoc(kShinjuku, "only")}, 2},
                      RefusedCase{
                          "OutsideJapan", {MakeLoc(kShinjuku, "a"), MakeLoc(2.35, 48.85, "b")}, 3},
                      RefusedCase{"NoCoordinates", {MakeLoc(kShinjuku, "a"), Loc{}}, 3}),
    CaseName<RefusedCase>);

TEST_F(Route, ALocationNamedByItsNodeCodeIsPlacedAtThatNode) {
  // Lon and Lat stay blank. The NoCoordinates case above is refused for such a record, so here the
  // Node alone has to place it: "JP" followed by the code of kKyoto.
  Loc kyoto{};
  Put(kyoto.Node, "JP26100");
  Put(kyoto.Tag, "by node");
  SetLocs({MakeLoc(kShinjuku, "a"), kyoto});
  ASSERT_EQ(NVX_RVWS_CalcRoute(), 0) << ReadLastError();
  const Loc placed = LocsNow()[1];
  EXPECT_NEAR(Number(placed.Lon), kKyoto.lon, 1e-6);
  EXPECT_NEAR(Number(placed.Lat), kKyoto.lat, 1e-6);
  EXPECT_STREQ(placed.Node, "JP26100");
}

// ---------------------------------------------------------------------------
// Optimised routes.

double TotalDist(const std::vector<Loc>& locs) {
  // Dist is the leg that reaches a location and is 0 for the first, so the plain sum is the length
  // of the whole route.
  double total = 0;
  for (const Loc& l : locs) total += l.Dist;
  return total;
}

TEST_F(Route, AnOptimisedRouteVisitsFiveCitiesInTheShortestOrder) {
  const std::vector<Loc> given = {MakeLoc(kShinjuku, "Tokyo"), MakeLoc(kOsaka, "Osaka"),
                                  MakeLoc(kYokohama, "Yokohama"), MakeLoc(kKyoto, "Kyoto"),
                                  MakeLoc(kNagoya, "Nagoya")};
  SetLocs(given);
  ASSERT_EQ(NVX_RVWS_CalcRoute(), 0) << ReadLastError();
  const double as_given = TotalDist(LocsNow());

  // The first calculation wrote its figures into the library's records; setting the list again
  // gives both calculations the same input.
  SetLocs(given);
  ASSERT_EQ(NVX_RVWS_CalcOptRoute(), 0) << ReadLastError();
  std::vector<Loc> locs = LocsNow();
  std::vector<std::string> order;
  for (const Loc& l : locs) order.push_back(l.Tag);
  EXPECT_EQ(order, (std::vector<std::string>{"Tokyo", "Yokohama", "Nagoya", "Kyoto", "Osaka"}));
  // The straight legs add up to about 1240 km as given and 425 km in the best order, roughly a
  // third, so 0.6 leaves a wide margin.
  EXPECT_LT(TotalDist(locs), 0.6 * as_given);
  EXPECT_NEAR(Number(locs[1].Lon), kYokohama.lon, 1e-6) << "each record keeps its own position";
}

TEST_F(Route, AnOptimisedRouteKeepsTheFirstLocationAndVisitsEveryOtherOnce) {
  // Thirty places on a ring around Nagoya, given in a scrambled order.
  auto ring = [](int k) {
    // Places are 12 degrees apart. At this latitude 0.5 degrees of longitude are about as long as
    // 0.4 of latitude, so the ring is nearly a circle.
    double angle = 2 * 3.14159265358979 * k / 30;
    return std::pair<double, double>{kNagoya.lon + 0.5 * std::cos(angle),
                                     kNagoya.lat + 0.4 * std::sin(angle)};
  };
  std::vector<Loc> given;
  for (int i = 0; i < 30; ++i) {
    // 7 and 30 share no factor, so k runs 0, 7, 14, 21, 28, 5 and so on, meeting each place once
    // and starting at p0.
    int k = (i * 7) % 30;
    given.push_back(MakeLoc(ring(k).first, ring(k).second, "p" + std::to_string(k)));
  }
  SetLocs(given);
  ASSERT_EQ(NVX_RVWS_CalcRoute(), 0) << ReadLastError();
  const double as_given = TotalDist(LocsNow());
  SetLocs(given);
  ASSERT_EQ(NVX_RVWS_CalcOptRoute(), 0) << ReadLastError();
  std::vector<Loc> locs = LocsNow();
  ASSERT_EQ(locs.size(), 30u);
  EXPECT_STREQ(locs[0].Tag, "p0");
  std::vector<std::string> tags;
  for (const Loc& l : locs) tags.push_back(l.Tag);
  // std::unique drops only neighbouring duplicates, hence the sort. Thirty records without a
  // repeated tag also mean that no place was lost.
  std::sort(tags.begin(), tags.end());
  EXPECT_EQ(std::unique(tags.begin(), tags.end()), tags.end()) << "a place visited twice";
  // The shortest open path from p0 walks round the ring: its 30 chords but
  // one of the two at p0.
  double perimeter = 0;
  // The last turn uses ring(30), a full circle on and so back at ring(0), which closes the
  // perimeter.
  for (int k = 0; k < 30; ++k) {
    perimeter += Haversine(ring(k).first, ring(k).second, ring(k + 1).first, ring(k + 1).second);
  }
  double walk = perimeter -
                std::max(Haversine(ring(0).first, ring(0).second, ring(1).first, ring(1).second),
                         Haversine(ring(0).first, ring(0).second, ring(29).first, ring(29).second));
  // 1.25 turns straight metres into road metres, and 1.01 accepts an order up to 1 percent longer
  // than the shortest.
  EXPECT_LT(TotalDist(locs), 1.25 * walk * 1.01);
  // A jump in the given order spans seven places, or 84 degrees, about 6.4 times the chord between
  // neighbours, so a third is a loose bound.
  EXPECT_LT(TotalDist(locs), as_given / 3);
}

// ---------------------------------------------------------------------------
// Straight lines.

struct LineCase {
  const char* name;
  City from, to;
  double least_km, most_km;  // the distance, as an atlas gives it
};

class StraightLine : public SimTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(StraightLine, IsTheGreatCircleAndShorterThanTheRoute) {
  const LineCase& c = GetParam();
  SetLocs({MakeLoc(c.from, "from"), MakeLoc(c.to, "to")});
  ASSERT_EQ(NVX_RVWS_CalcStraightLine(), 0) << ReadLastError();
  const Loc line = LocsNow()[1];
  // These bounds do not depend on Haversine, so a mistake in that formula cannot hide by standing
  // on both sides of a comparison.
  EXPECT_GT(line.Dist, c.least_km * 1000);
  EXPECT_LT(line.Dist, c.most_km * 1000);
  EXPECT_NEAR(line.Dist, Haversine(c.from, c.to), 2);
  EXPECT_NEAR(line.DSec, line.Dist / kKmh40, 2);
  // SetUp left PntsOutput at 0, yet a straight line still gives its two ends as shape points.
  EXPECT_EQ(NVX_RVWS_GetPntsCount(), 2);
  EXPECT_EQ(NVX_RVWS_GetRnsCount(), 0);

  SetLocs({MakeLoc(c.from, "from"), MakeLoc(c.to, "to")});
  ASSERT_EQ(NVX_RVWS_CalcRoute(), 0) << ReadLastError();
  EXPECT_GT(LocsNow()[1].Dist, line.Dist);
}

INSTANTIATE_TEST_SUITE_P(Atlas, StraightLine,
                         ::testing::Values(LineCase{"TokyoOsaka", kShinjuku, kOsaka, 390, 405},
                                           LineCase{"SapporoNaha", kSapporo, kNaha, 2200, 2300},
                                           LineCase{"SapporoFukuoka", kSapporo, kFukuoka, 1380,
                                                    1460},
                                           LineCase{"ShinjukuShibuya", kShinjuku, kShibuya, 3, 4}),
                         CaseName<LineCase>);

}  // namespace
}  // namespace sim_test
