// Reachable areas (three generations) and one-way figures (four
// generations) from the simulator, through the library.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sim_fixture.h"

namespace sim_test {
namespace {

using sim_test::operator<<;

// The straight-line reach of 30 minutes: 5 km at 40 km/h (7.5 minutes),
// then 22.5 minutes at 80 km/h, on roads 1.25 times the straight line.
constexpr double kReach30Minutes = (5000 + 22.5 * 60 * 80 / 3.6) / 1.25;

// ---------------------------------------------------------------------------
// Areas.

// The parameters every generation shares.
struct AreaAsk {
  // Selects the unit of the range: 0 for minutes of travel, 1 for metres of road. Kind 2 is
  // refused by the calculation.
  int kind = 0;
  int range = 30;
  // Doubles the number of sides with each step, 16 << detail, so the default of 2 gives 64 sides.
  int detail = 2;
  int avoid = 0;  // NotUseHiway, or Transport from the third generation on
  // The records hold coordinates as text. std::to_string writes six decimals, which is finer than
  // the one metre margins used below.
  std::string lon = std::to_string(kShinjuku.lon), lat = std::to_string(kShinjuku.lat);
  std::string code;  // AddrCode of the start (the first two generations)
};

// A template, because the parameter records are separate types that merely use the same names for
// these two fields.
template <typename P>
void FillArea(P* p, const AreaAsk& a) {
  p->AreaKind = a.kind;
  p->AreaRange = a.range;
}

// One row per generation lets a single test body run against all three. The lambdas capture
// nothing, which is what allows them to convert to plain function pointers.
struct AreaGeneration {
  const char* name;
  int (*run)();
  int (*set)(const AreaAsk& ask);  // stores the parameter record
  int (*detail)();                 // the stored PolygonDetail, or -1
  int failure;                     // the generation's failure code
  bool detail_asked;               // PolygonDetail exists
};

// The order of the rows matters: EchoedAreas picks the second and third by index.
const AreaGeneration kAreaGenerations[] = {
    {"CalcArea", NVX_RVWS_CalcArea,
     [](const AreaAsk& a) {
       // Value-initialised, so every field not set here goes to the library as zero. The same
       // holds for the records in the rows below.
       CAParam p{};
       FillArea(&p, a);
       p.NotUseHiway = a.avoid;
       Put(p.StartGeoPnt.Lon, a.lon);
       Put(p.StartGeoPnt.Lat, a.lat);
       Put(p.StartGeoPnt.AddrCode, a.code);
       return NVX_RVWS_SetCAParam(&p);
     },
     [] { return -1; }, 4001, false},
    {"CalcArea2", NVX_RVWS_CalcArea2,
     [](const AreaAsk& a) {
       CA2Param p{};
       FillArea(&p, a);
       p.NotUseHiway = a.avoid;
       p.PolygonDetail = a.detail;
       Put(p.StartGeoPnt.Lon, a.lon);
       Put(p.StartGeoPnt.Lat, a.lat);
       Put(p.StartGeoPnt.AddrCode, a.code);
       return NVX_RVWS_SetCA2Param(&p);
     },
     [] {
       // Reads the record back from the library, so a call after the calculation sees what the
       // answer wrote into it.
       CA2Param p{};
       NVX_RVWS_GetCA2Param(&p);
       return p.PolygonDetail;
     },
     4011, true},
    {"CalcArea3", NVX_RVWS_CalcArea3,
     [](const AreaAsk& a) {
       CA3Param p{};
       FillArea(&p, a);
       // The third generation has no NotUseHiway. A 1 here selects travel on foot instead, which
       // is why the expected reach differs in the test without expressways.
       p.Transport = a.avoid;
       p.PolygonDetail = a.detail;
       Put(p.StartPnt.Lon, a.lon);
       Put(p.StartPnt.Lat, a.lat);
       return NVX_RVWS_SetCA3Param(&p);
     },
     [] {
       CA3Param p{};
       NVX_RVWS_GetCA3Param(&p);
       return p.PolygonDetail;
     },
     4021, true},
};

class Areas : public SimTest, public ::testing::WithParamInterface<AreaGeneration> {
 protected:
  // Runs the generation and returns the outline's distances from Shinjuku.
  std::vector<double> Outline(const AreaAsk& ask) {
    // EXPECT is used because the fatal ASSERT macros need a function returning void. A failed run
    // therefore still returns, possibly with an empty list, and callers check the size before they
    // dereference a minimum or maximum.
    EXPECT_EQ(GetParam().set(ask), 1);
    EXPECT_EQ(GetParam().run(), 0) << ReadLastError();
    std::vector<double> out;
    for (const Pnt& p : PntsNow()) {
      out.push_back(Haversine(kShinjuku.lon, kShinjuku.lat, Number(p.Lon), Number(p.Lat)));
    }
    return out;
  }
};

TEST_P(Areas, TheOutlineSurroundsTheStartWithinThirtyMinutes) {
  std::vector<double> d = Outline(AreaAsk{});
  // The first generation draws 32 sides, the others 16 << PolygonDetail;
  // the outline is closed.
  ASSERT_EQ(d.size(), GetParam().detail_asked ? 65u : 33u);
  std::vector<Pnt> pnts = PntsNow();
  // Compared as text: the closing point has to repeat the first one exactly, not just lie near it.
  EXPECT_STREQ(pnts.front().Lon, pnts.back().Lon);
  EXPECT_STREQ(pnts.front().Lat, pnts.back().Lat);
  // The slow 5 km and 30 km at 80 km/h make 35 km of road, or 28000 m in a straight line after
  // dividing by 1.25. One metre is allowed for rounding.
  EXPECT_LE(*std::max_element(d.begin(), d.end()), kReach30Minutes + 1);
  // The outline may draw in from the full reach, but no point may come closer than 0.6 of it, here
  // 16800 m.
  EXPECT_GE(*std::min_element(d.begin(), d.end()), 0.6 * kReach30Minutes);
  // An area has an outline but no route sections.
  EXPECT_EQ(NVX_RVWS_GetRnsCount(), 0);
  NWInfo nw{};
  EXPECT_EQ(NVX_RVWS_GetNWInfo(&nw), 1);
}

// The limit is measured along the road, so 10000 m become 8000 m in a straight line. Points must
// then lie between 4800 m and 8001 m from the start.
TEST_P(Areas, ADistanceLimitIsMetresOfRoad) {
  AreaAsk ask;
  ask.kind = 1;
  ask.range = 10000;
  std::vector<double> d = Outline(ask);
  ASSERT_FALSE(d.empty());
  EXPECT_LE(*std::max_element(d.begin(), d.end()), 10000 / 1.25 + 1);
  EXPECT_GE(*std::min_element(d.begin(), d.end()), 0.6 * 10000 / 1.25);
}

TEST_P(Areas, WithoutExpresswaysTheAreaIsSmaller) {
  AreaAsk ask;
  ask.avoid = 1;  // no expressway; on foot for the third generation
  std::vector<double> d = Outline(ask);
  ASSERT_FALSE(d.empty());
  // Half an hour at 40 km/h is 20000 m of road, or 16000 m straight. On foot, at 4.8 km/h, it is
  // 2400 m of road, or 1920 m straight. Comparing the function pointer tells the third generation
  // from the others.
  double reach =
      GetParam().run == NVX_RVWS_CalcArea3 ? 30 * 60 * 4.8 / 3.6 / 1.25 : 30 * 60 * 40 / 3.6 / 1.25;
  EXPECT_LE(*std::max_element(d.begin(), d.end()), reach + 1);
  // Bounds the farthest point from below, so an outline that is far too small cannot pass merely
  // by staying under the reach.
  EXPECT_GE(*std::max_element(d.begin(), d.end()), 0.8 * reach);
}

TEST_P(Areas, ARangeBeyondTheAccountsLimitsIsRefused) {
  // Each row gives kind and range; the remaining fields keep their defaults. 181 and 100001 lie
  // one past the limits the account reports.
  const AreaAsk asks[] = {
      {0, 0},       // no range
      {0, 181},     // beyond 180 minutes
      {1, 100001},  // beyond 100 km
      {2, 10},      // no such kind
  };
  for (const AreaAsk& ask : asks) {
    // Storing the record succeeds even with a bad range. The refusal comes when the calculation
    // runs, as result 5 with the generation's own error code.
    ASSERT_EQ(GetParam().set(ask), 1);
    EXPECT_EQ(GetParam().run(), 5) << "kind " << ask.kind << " range " << ask.range;
    EXPECT_EQ(ReadLastError().code, GetParam().failure);
    // A refused calculation must not leave an outline behind that could be taken for its answer.
    EXPECT_EQ(NVX_RVWS_GetPntsCount(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Generations, Areas, ::testing::ValuesIn(kAreaGenerations),
                         CaseName<AreaGeneration>);

// The generations whose record has a PolygonDetail, which the answer echoes.
class EchoedAreas : public Areas {};

// A detail of 9 is cut to 4, which gives 16 << 4 = 256 sides and 257 points with the closing one.
// The stored record then reads 4 instead of the 9 that was set.
TEST_P(EchoedAreas, PolygonDetailIsClampedAndEchoed) {
  AreaAsk ask;
  ask.detail = 9;
  std::vector<double> d = Outline(ask);
  EXPECT_EQ(d.size(), (16u << 4) + 1);
  EXPECT_EQ(GetParam().detail(), 4) << "the echoed detail replaces the stored one";
}

// The first generation is left out because it has no such field and its reader returns -1. Having
// a class of its own keeps this test out of the Areas instantiation, which covers all three rows.
INSTANTIATE_TEST_SUITE_P(Generations, EchoedAreas,
                         ::testing::Values(kAreaGenerations[1], kAreaGenerations[2]),
                         CaseName<AreaGeneration>);

// No coordinates are set, so the address code alone has to place the start. 5000 m of road make
// 4000 m straight, plus one metre for rounding.
TEST_F(SimTest, AnAreaStartNamedByItsAddressCodeLiesAtThatPlace) {
  CAParam p{};
  p.AreaKind = 1;
  p.AreaRange = 5000;
  Put(p.StartGeoPnt.AddrCode, kOsaka.code);
  ASSERT_EQ(NVX_RVWS_SetCAParam(&p), 1);
  ASSERT_EQ(NVX_RVWS_CalcArea(), 0) << ReadLastError();
  std::vector<Pnt> pnts = PntsNow();
  ASSERT_FALSE(pnts.empty());
  for (const Pnt& pnt : pnts) {
    EXPECT_LE(Haversine(kOsaka.lon, kOsaka.lat, Number(pnt.Lon), Number(pnt.Lat)), 4001);
  }
}

// The error code is the same 4021 as for a range beyond the limits; the result tells the two
// apart, 3 for an unknown place and 5 for a bad range.
TEST_F(SimTest, AnAreaStartThatNamesNoPlaceIsRefused) {
  CA3Param p{};
  p.AreaRange = 30;
  Put(p.StartPnt.Node, "JP99999");
  ASSERT_EQ(NVX_RVWS_SetCA3Param(&p), 1);
  EXPECT_EQ(NVX_RVWS_CalcArea3(), 3);
  EXPECT_EQ(ReadLastError().code, 4021);
}

// ---------------------------------------------------------------------------
// One-way figures.

struct OneWayGeneration {
  const char* name;
  // Runs the calculation on the stored record and the stored destinations; 0 means success.
  int (*run)();
  // Stores the parameter record: start at Shinjuku, the output switches on
  // or off, an area limit.
  int (*set)(bool outputs, int kind, int range);
  bool geo_locs;  // destinations in GeoLocs
  bool switches;  // HighwayOutput and TollOutput exist
};

template <typename P>
void FillOneWay(P* p, int kind, int range) {
  p->AreaKind = kind;
  p->AreaRange = range;
}

// The rows also vary how Shinjuku is named: by coordinates in the first and fourth, by address
// text in the second, by node in the third. The expected figures are the same for all, so each
// form must resolve to the same point.
const OneWayGeneration kOneWayGenerations[] = {
    {"CalcOneWay", NVX_RVWS_CalcOneWay,
     [](bool, int kind, int range) {
       // This record has no output switches, so the first argument is ignored.
       COWParam p{};
       FillOneWay(&p, kind, range);
       Put(p.StartGeoPnt.Lon, std::to_string(kShinjuku.lon));
       Put(p.StartGeoPnt.Lat, std::to_string(kShinjuku.lat));
       return NVX_RVWS_SetCOWParam(&p);
     },
     true, false},
    {"CalcOneWay2", NVX_RVWS_CalcOneWay2,
     [](bool outputs, int kind, int range) {
       COW2Param p{};
       FillOneWay(&p, kind, range);
       p.HighwayOutput = p.TollOutput = outputs ? 1 : 0;
       // The library takes text in its own encoding, so the UTF-8 literal is converted first.
       Put(p.StartGeoPnt.SearchString, Sjis("東京都新宿区"));
       return NVX_RVWS_SetCOW2Param(&p);
     },
     true, true},
    {"CalcOneWay3", NVX_RVWS_CalcOneWay3,
     [](bool outputs, int kind, int range) {
       COW3Param p{};
       FillOneWay(&p, kind, range);
       p.HighwayOutput = p.TollOutput = outputs ? 1 : 0;
       Put(p.StartPnt.Node, "JP13104");
       return NVX_RVWS_SetCOW3Param(&p);
     },
     false, true},
    {"CalcOneWay4", NVX_RVWS_CalcOneWay4,
     [](bool outputs, int kind, int range) {
       COW4Param p{};
       FillOneWay(&p, kind, range);
       // The fourth generation also has toll sections, which are switched together with the other
       // two outputs here.
       p.HighwayOutput = p.TollOutput = p.TrdsOutput = outputs ? 1 : 0;
       Put(p.StartPnt.Lon, std::to_string(kShinjuku.lon));
       Put(p.StartPnt.Lat, std::to_string(kShinjuku.lat));
       return NVX_RVWS_SetCOW4Param(&p);
     },
     false, true},
};

// What each generation gives back for one destination.
struct Figures {
  // The common shape into which Run copies either kind of destination, so the tests need not know
  // which list the generation uses.
  std::string tag;
  // Distances are in metres, dsec in seconds and time in whole minutes. An unreachable destination
  // has -1 in dist and dsec.
  int dist, dsec, time, highway_dist, toll_s;
  double lon, lat;
  std::string address;  // UTF-8; the geocoded destinations only
};

class OneWay : public SimTest, public ::testing::WithParamInterface<OneWayGeneration> {
 protected:
  // The destinations Yokohama (by its postal code or coordinates), Osaka
  // (by its address code or node), Shibuya (by coordinates) and Nagoya (by
  // address text or coordinates).
  void AddDestinations() {
    // A failed ASSERT in here leaves only this function, not the test. The check for four results
    // after Run catches an incomplete list.
    if (GetParam().geo_locs) {
      GeoLoc g[4] = {};
      Put(g[0].ZipCode, "231-0005");
      Put(g[1].AddrCode, kOsaka.code);
      Put(g[2].Lon, std::to_string(kShibuya.lon));
      Put(g[2].Lat, std::to_string(kShibuya.lat));
      Put(g[3].SearchString, Sjis("愛知県名古屋市中区三の丸"));
      const char* tags[] = {"Yokohama", "Osaka", "Shibuya", "Nagoya"};
      for (int i = 0; i < 4; ++i) {
        Put(g[i].Tag, tags[i]);
        // Adding returns the new length of the list, so the values 1 to 4 also prove that it was
        // empty at the start.
        ASSERT_EQ(NVX_RVWS_AddGeoLoc(&g[i]), i + 1);
      }
      return;
    }
    // Osaka is given by its node without coordinates, so the position checked later must have been
    // filled in by the service.
    Loc osaka{};
    Put(osaka.Node, "JP27100");
    Put(osaka.Tag, "Osaka");
    SetLocs({MakeLoc(kYokohama, "Yokohama"), osaka, MakeLoc(kShibuya, "Shibuya"),
             MakeLoc(kNagoya, "Nagoya")});
  }

  std::vector<Figures> Run() {
    EXPECT_EQ(GetParam().run(), 0) << ReadLastError();
    std::vector<Figures> out;
    if (GetParam().geo_locs) {
      for (const GeoLoc& g : GeoLocsNow()) {
        // The values are matched to the members of Figures by position; a change of order there
        // has to be made in both branches here.
        out.push_back({g.Tag, g.Dist, g.DSec, g.Time, g.HighwayDist, g.Toll_S, Number(g.Lon),
                       Number(g.Lat), Utf8Of(g.Address)});
      }
    } else {
      for (const Loc& l : LocsNow()) {
        out.push_back({l.Tag, l.Dist, l.DSec, l.Time, l.HighwayDist, l.Toll_S, Number(l.Lon),
                       Number(l.Lat), ""});
      }
    }
    return out;
  }
};

TEST_P(OneWay, EachDestinationGetsTheFiguresOfTheRoadFromTheStart) {
  // A range of 0 means no limit for one-way figures, whereas the area calculations refuse it.
  ASSERT_EQ(GetParam().set(true, 0, 0), 1);
  AddDestinations();
  std::vector<Figures> f = Run();
  ASSERT_EQ(f.size(), 4u);
  // Must stay in the order in which AddDestinations adds them, since results are compared by
  // index.
  const City* cities[] = {&kYokohama, &kOsaka, &kShibuya, &kNagoya};
  const char* tags[] = {"Yokohama", "Osaka", "Shibuya", "Nagoya"};
  for (std::size_t i = 0; i < f.size(); ++i) {
    SCOPED_TRACE(f[i].tag);
    EXPECT_EQ(f[i].tag, tags[i]) << "the destinations keep their order";
    EXPECT_NEAR(f[i].lon, cities[i]->lon, 1e-6);
    EXPECT_NEAR(f[i].lat, cities[i]->lat, 1e-6);
    // A road is 1.25 times the straight line; two metres allow for rounding.
    EXPECT_NEAR(f[i].dist, 1.25 * Haversine(kShinjuku, *cities[i]), 2);
    // Rounding to the nearest minute can be off by 30 seconds at most: 1000 seconds become 17
    // minutes, or 1020 seconds.
    EXPECT_NEAR(f[i].time * 60.0, f[i].dsec, 30);
  }
  EXPECT_LT(f[2].dist, f[0].dist);
  EXPECT_LT(f[0].dist, f[3].dist);
  EXPECT_LT(f[3].dist, f[1].dist);
  EXPECT_EQ(f[2].highway_dist, 0) << "Shibuya is too near for the expressway";
  EXPECT_EQ(f[2].toll_s, 0);
  EXPECT_GT(f[1].highway_dist, 0);
  EXPECT_GT(f[1].toll_s, f[3].toll_s);
  // Only the geocoded lists carry an address. Yokohama was given by postal code and Osaka by
  // address code, so both texts come from the lookup.
  if (GetParam().geo_locs) {
    EXPECT_EQ(f[1].address, "大阪府大阪市");
    EXPECT_EQ(f[0].address, "神奈川県横浜市");
  }
}

TEST_P(OneWay, TheOutputSwitchesLeaveHighwayAndTollFiguresOut) {
  ASSERT_EQ(GetParam().set(false, 0, 0), 1);
  AddDestinations();
  std::vector<Figures> f = Run();
  ASSERT_EQ(f.size(), 4u);
  // The first generation has no switches and always gives them.
  EXPECT_EQ(f[1].highway_dist > 0, !GetParam().switches);
  EXPECT_EQ(f[1].toll_s > 0, !GetParam().switches);
  // The distance itself does not depend on the switches.
  EXPECT_GT(f[1].dist, 0);
}

// Being out of reach is no error: the run still returns 0 and all four destinations keep their
// places, with -1 as the figures of those beyond the limit.
TEST_P(OneWay, DestinationsBeyondTheAreaLimitAreUnreachable) {
  ASSERT_EQ(GetParam().set(true, 0, 60), 1);  // 60 minutes
  AddDestinations();
  std::vector<Figures> f = Run();
  ASSERT_EQ(f.size(), 4u);
  EXPECT_GT(f[0].dist, 0) << "Yokohama lies within the hour";
  EXPECT_EQ(f[1].dist, -1) << "Osaka does not";
  EXPECT_EQ(f[1].dsec, -1);
  EXPECT_EQ(f[3].dist, -1) << "nor Nagoya";
}

INSTANTIATE_TEST_SUITE_P(Generations, OneWay, ::testing::ValuesIn(kOneWayGenerations),
                         CaseName<OneWayGeneration>);

TEST_F(SimTest, TheFourthOneWayGivesEachFarDestinationItsTollSection) {
  COW4Param p{};
  p.TrdsOutput = 1;
  p.TollOutput = 1;
  p.HighwayOutput = 1;
  Put(p.StartPnt.Lon, std::to_string(kShinjuku.lon));
  Put(p.StartPnt.Lat, std::to_string(kShinjuku.lat));
  ASSERT_EQ(NVX_RVWS_SetCOW4Param(&p), 1);
  SetLocs({MakeLoc(kOsaka, "Osaka"), MakeLoc(kShibuya, "Shibuya"), MakeLoc(kNagoya, "Nagoya")});
  ASSERT_EQ(NVX_RVWS_CalcOneWay4(), 0) << ReadLastError();
  std::vector<Loc> locs = LocsNow();
  ASSERT_EQ(locs.size(), 3u);
  Trd t{};
  // The second argument is the destination's index and the third the section's. A pair that names
  // no section returns 0.
  ASSERT_EQ(NVX_RVWS_GetCOW4Trd(&t, 0, 0), 1);
  EXPECT_EQ(t.Toll_S, locs[0].Toll_S);
  EXPECT_NEAR(t.Dist, locs[0].HighwayDist, 1);
  EXPECT_EQ(NVX_RVWS_GetCOW4Trd(&t, 0, 1), 0) << "one section per destination";
  EXPECT_EQ(NVX_RVWS_GetCOW4Trd(&t, 1, 0), 0) << "Shibuya is reached without a toll road";
  // Nagoya keeps index 2 although Shibuya before it has no section: the index follows the list of
  // destinations, not the list of sections.
  ASSERT_EQ(NVX_RVWS_GetCOW4Trd(&t, 2, 0), 1);
  EXPECT_EQ(t.Toll_S, locs[2].Toll_S);
  EXPECT_EQ(NVX_RVWS_GetCOW4Trd(&t, 3, 0), 0) << "three destinations";
}

TEST_F(SimTest, AOneWayStartThatNamesNoPlaceIsRefused) {
  COWParam p{};
  Put(p.StartGeoPnt.SearchString, Sjis("どこにもない町"));
  ASSERT_EQ(NVX_RVWS_SetCOWParam(&p), 1);
  // The destination is a valid one, so only the start can be the reason for the refusal.
  GeoLoc g{};
  Put(g.AddrCode, kOsaka.code);
  ASSERT_EQ(NVX_RVWS_AddGeoLoc(&g), 1);
  EXPECT_EQ(NVX_RVWS_CalcOneWay(), 3);
  EXPECT_EQ(ReadLastError().code, 4101);
}

}  // namespace
}  // namespace sim_test
