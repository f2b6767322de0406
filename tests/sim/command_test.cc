// The generic distance and geocoding commands answered by the simulator,
// through NVX_RVWS_Invoke and NVX_RVWS_GeoInvoke.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim_fixture.h"

namespace sim_test {
namespace {

using sim_test::operator<<;

// The command word is the only argument of a call. Input travels through the Param and the
// locations stored in the library, and results come back the same way, so both must be set before
// Invoke.
class DistanceCommand : public SimTest {
 protected:
  // Invokes `command`; returns its result and leaves the service's message
  // (UTF-8) in message_.
  int Invoke(const char* command) {
    // Zeroed, so that the buffer reads as an empty text if the library writes nothing into it.
    char message[256] = {};
    int result = NVX_RVWS_Invoke(command, message);
    message_ = Utf8(message);
    return result;
  }
  std::string message_;
};

TEST_F(DistanceCommand, CalcRouteGivesTheRouteAndEchoesItsParameters) {
  Param p{};
  p.PntsOutput = 100;
  p.RnsOutput = 1;
  p.CalcRoute_HighwayOutput = 1;
  // Has no part in a route; it is set to show that the answer brings back the whole record and not
  // just the fields the command uses.
  p.CalcArea_Range = 777;
  ASSERT_EQ(NVX_RVWS_SetParam(&p), 1);
  SetLocs({MakeLoc(kShinjuku, "Tokyo"), MakeLoc(kOsaka, "Osaka")});
  // A command returns 1 for success, unlike NVX_RVWS_CalcRoute, which returns 0.
  ASSERT_EQ(Invoke("CALCROUTE"), 1) << ReadLastError();
  EXPECT_EQ(message_, "正常に終了しました。");
  std::vector<Loc> locs = LocsNow();
  ASSERT_EQ(locs.size(), 2u);
  EXPECT_NEAR(locs[1].Dist, 1.25 * Haversine(kShinjuku, kOsaka), 2);
  EXPECT_GT(locs[1].HighwayDist, 0);
  // PntsOutput asks for a number of points, and the route is drawn with exactly that many.
  EXPECT_EQ(NVX_RVWS_GetPntsCount(), 100);
  EXPECT_GT(NVX_RVWS_GetRnsCount(), 2);
  Param echoed{};
  ASSERT_EQ(NVX_RVWS_GetParam(&echoed), 1);
  EXPECT_EQ(echoed.PntsOutput, 100);
  EXPECT_EQ(echoed.CalcArea_Range, 777);
}

// Osaka is given before Nagoya, which lies on the way there. The optimised order visits Nagoya
// first, and the tags move with their locations.
TEST_F(DistanceCommand, CalcOptRouteReordersTheLocations) {
  SetLocs({MakeLoc(kShinjuku, "Tokyo"), MakeLoc(kOsaka, "Osaka"), MakeLoc(kNagoya, "Nagoya")});
  ASSERT_EQ(Invoke("CALCOPTROUTE"), 1) << ReadLastError();
  std::vector<Loc> locs = LocsNow();
  ASSERT_EQ(locs.size(), 3u);
  EXPECT_STREQ(locs[1].Tag, "Nagoya");
  EXPECT_STREQ(locs[2].Tag, "Osaka");
}

TEST_F(DistanceCommand, CalcAreaDrawsTheOutlineAroundTheParamsStart) {
  Param p{};
  Put(p.CalcArea_StartLon, std::to_string(kKyoto.lon));
  Put(p.CalcArea_StartLat, std::to_string(kKyoto.lat));
  p.CalcArea_AreaKind = 1;
  p.CalcArea_Range = 20000;
  // Level 0 gives the coarsest outline: 16 << 0 = 16 sides, hence 17 points with the closing one.
  // The range of 20000 m of road reaches 16000 m in a straight line.
  p.CalcArea_PolygonLevel = 0;
  ASSERT_EQ(NVX_RVWS_SetParam(&p), 1);
  ASSERT_EQ(Invoke("CALCAREA"), 1) << ReadLastError();
  std::vector<Pnt> pnts = PntsNow();
  ASSERT_EQ(pnts.size(), 17u);
  for (const Pnt& pnt : pnts) {
    EXPECT_LE(Haversine(kKyoto.lon, kKyoto.lat, Number(pnt.Lon), Number(pnt.Lat)), 16001);
  }
}

TEST_F(DistanceCommand, GetNetworkInfoDescribesTheNetwork) {
  ASSERT_EQ(Invoke("GETNETWORKINFO"), 1) << ReadLastError();
  NWInfo nw{};
  ASSERT_EQ(NVX_RVWS_GetNWInfo(&nw), 1);
  EXPECT_STREQ(nw.Folder, "JPN-SIM-2024");
  EXPECT_EQ(nw.IsDetailExist, 1);
  Environ seen{};
  // Compares the whole service address with the one the fixture uses, since the command answers
  // with network details only.
  ASSERT_EQ(NVX_RVWS_GetEnviron(&seen), 1);
  EXPECT_STREQ(seen.WSURL, env_.WSURL) << "the command leaves the identity as it was";
}

// A point 0.01 degrees east of Kyoto, roughly 900 m away, moves onto the city's node. The location
// takes the node's coordinates and keeps its own tag.
TEST_F(DistanceCommand, GetNearestNodeSnapsEachLocationToANode) {
  SetLocs({MakeLoc(kKyoto.lon + 0.01, kKyoto.lat, "near Kyoto")});
  ASSERT_EQ(Invoke("GETNEARESTNODE"), 1) << ReadLastError();
  std::vector<Loc> locs = LocsNow();
  ASSERT_EQ(locs.size(), 1u);
  EXPECT_STREQ(locs[0].Node, "JP26100");
  EXPECT_NEAR(Number(locs[0].Lon), kKyoto.lon, 1e-6);
  // The offset from the given point to the node is a plain straight line, without the road factor
  // of 1.25.
  EXPECT_NEAR(locs[0].Dist, Haversine(kKyoto.lon + 0.01, kKyoto.lat, kKyoto.lon, kKyoto.lat), 2);
  EXPECT_STREQ(locs[0].Tag, "near Kyoto");
}

// The centre and range come from the area fields of the Param, not from the locations. The stored
// location must vanish, because the list is filled with the nodes found.
TEST_F(DistanceCommand, EnumNearNodeListsTheNodesWithinTheRangeNearestFirst) {
  SetLocs({MakeLoc(kSapporo, "dropped by the library")});
  Param p{};
  Put(p.CalcArea_StartLon, std::to_string(kShinjuku.lon));
  Put(p.CalcArea_StartLat, std::to_string(kShinjuku.lat));
  p.CalcArea_Range = 5000;
  ASSERT_EQ(NVX_RVWS_SetParam(&p), 1);
  ASSERT_EQ(Invoke("ENUMNEARNODE"), 1) << ReadLastError();
  std::vector<Loc> locs = LocsNow();
  ASSERT_GE(locs.size(), 4u);
  EXPECT_STREQ(locs[0].Node, "JP13104") << "Shinjuku itself comes first";
  EXPECT_EQ(locs[0].Dist, 0);
  for (std::size_t i = 1; i < locs.size(); ++i) {
    // Equal distances may follow one another, so the order is checked as not decreasing.
    EXPECT_GE(locs[i].Dist, locs[i - 1].Dist);
    EXPECT_LE(locs[i].Dist, 5000);
    // Here the 5000 m range and the distances are straight lines, unlike the ranges of the area
    // commands, which count metres of road.
    EXPECT_NEAR(locs[i].Dist,
                Haversine(kShinjuku.lon, kShinjuku.lat, Number(locs[i].Lon), Number(locs[i].Lat)),
                2);
  }
}

TEST_F(DistanceCommand, AnUnknownWordFailsWithTheServicesMessage) {
  SetLocs({MakeLoc(kShinjuku, "a"), MakeLoc(kOsaka, "b")});
  // No distance word: the library sends it to the geocoding service, whose
  // answer carries its message in KPWSGeoCommand, not in DistCalc.
  EXPECT_EQ(Invoke("CALCULATE"), 0);
  EXPECT_EQ(ReadLastError().code, 1111);
  EXPECT_EQ(message_, "");
  // A distance word the service does not know.
  EXPECT_EQ(Invoke("CALCROUTEX"), 0);
  // The text arrives although the call returned 0, so the message buffer is filled for a refusal
  // by this service too.
  EXPECT_EQ(message_, "指定されたコマンドは使用できません。");
}

// NVX_RVWS_CalcRoute reports this case as result 2. Through the command it is 0, and the service's
// text gives the reason.
TEST_F(DistanceCommand, ARouteOfOneLocationFailsWithTheServicesMessage) {
  SetLocs({MakeLoc(kShinjuku, "a")});
  EXPECT_EQ(Invoke("CALCROUTE"), 0);
  EXPECT_EQ(ReadLastError().code, 1111);
  EXPECT_EQ(message_, "地点の数が足りません。");
}

// ---------------------------------------------------------------------------
// The geocoding command.

class GeoCommand : public SimTest {
 protected:
  static void AddItem(const std::string& search_utf8, const std::string& tag) {
    GeoItem item{};
    Put(item.SearchString, Sjis(search_utf8));
    Put(item.Tag, tag);
    // Adding returns a positive number on success. The ASSERT ends only this helper, so the tests
    // check the number of items themselves.
    ASSERT_GT(NVX_RVWS_AddGeoItem(&item), 0);
  }
  static std::vector<GeoItem> Items() {
    // The library writes into the caller's array, so the count has to be asked first to size it.
    std::vector<GeoItem> out(static_cast<std::size_t>(NVX_RVWS_GetGeoItemsCount()));
    // Skipped for no items, since data() of an empty vector may be null.
    if (!out.empty()) NVX_RVWS_GetGeoItems(out.data());
    return out;
  }
  int Invoke(const char* command) {
    char message[256] = {};
    // Works like its counterpart for distances, but sends the stored GeoItems and GeoParam
    // instead.
    int result = NVX_RVWS_GeoInvoke(command, message);
    message_ = Utf8(message);
    return result;
  }
  std::string message_;
};

// The longest known beginning of each text becomes the address and the remainder is handed back.
// The first item splits into 東京都新宿区 at level 2 and 歌舞伎町一丁目; the second is found even without its
// prefecture.
TEST_F(GeoCommand, GeocodeFindsEachItemsPlaceAndWhatItLeftOver) {
  AddItem("東京都新宿区歌舞伎町一丁目", "a");
  AddItem("大阪市北区梅田", "b");
  AddItem("どこでもない", "c");
  ASSERT_EQ(Invoke("GEOCODE"), 1) << ReadLastError();
  EXPECT_EQ(message_, "正常に終了しました。");
  std::vector<GeoItem> items = Items();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_STREQ(items[0].ResultCode, "13104");
  EXPECT_EQ(items[0].ResultLevel, 2);
  EXPECT_EQ(items[0].UpperLevel, 1);
  EXPECT_EQ(Utf8Of(items[0].ResultAddress), "東京都新宿区");
  EXPECT_EQ(Utf8Of(items[0].ResultRestAddress), "歌舞伎町一丁目");
  EXPECT_EQ(Utf8Of(items[0].ResultKana), "とうきょうとしんじゅくく");
  EXPECT_EQ(Utf8Of(items[0].ResultKataKana), "トウキョウトシンジュクク");
  EXPECT_STREQ(items[0].ResultZip, "160-0021");
  EXPECT_NEAR(Number(items[0].Lon), kShinjuku.lon, 1e-6);
  EXPECT_STREQ(items[0].Tag, "a");
  EXPECT_STREQ(items[1].ResultCode, "27100");
  EXPECT_EQ(Utf8Of(items[1].ResultRestAddress), "北区梅田");
  // An item without a match does not fail the command. It is marked by level 0, and its whole text
  // comes back as the remainder.
  EXPECT_EQ(items[2].ResultLevel, 0);
  EXPECT_STREQ(items[2].ResultCode, "");
  EXPECT_EQ(Utf8Of(items[2].ResultRestAddress), "どこでもない");
  GeoInfo info{};
  ASSERT_EQ(NVX_RVWS_GetGeoInfo(&info), 1);
  EXPECT_STRNE(info.Folder, "");
}

TEST_F(GeoCommand, TheAddressLevelStopsTheSearchAtThePrefecture) {
  GeoParam p{};
  // Level 1 is the prefecture, so 東京都新宿区 yields the two-digit code 13 and leaves 新宿区 over, where a
  // deeper search would give 13104.
  p.AddressLevel = 1;
  ASSERT_EQ(NVX_RVWS_SetGeoParam(&p), 1);
  AddItem("東京都新宿区", "a");
  ASSERT_EQ(Invoke("GEOCODE"), 1) << ReadLastError();
  std::vector<GeoItem> items = Items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_STREQ(items[0].ResultCode, "13");
  EXPECT_EQ(items[0].LowerLevel, 2);
  EXPECT_EQ(Utf8Of(items[0].ResultRestAddress), "新宿区");
}

// The command succeeds even when a code is unknown; such an item is told by its level 0, so
// callers have to look at each one.
TEST_F(GeoCommand, ZipcodeLooksEachPostalCodeUp) {
  AddItem("160-0021", "a");
  AddItem("9999999", "b");
  ASSERT_EQ(Invoke("ZIPCODE"), 1) << ReadLastError();
  std::vector<GeoItem> items = Items();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_STREQ(items[0].ResultCode, "13104");
  EXPECT_EQ(items[1].ResultLevel, 0);
}

struct EnumCase {
  const char* name;
  const char* command;
  // Read according to the command: the code of a prefecture for ENUMADDRESS, the beginning of a
  // postal code or a complete one for ENUMZIP.
  const char* enum_string;
  std::size_t count;
  // Compared only when the list has entries.
  const char* first_code;
};

class GeoEnum : public GeoCommand, public ::testing::WithParamInterface<EnumCase> {};

TEST_P(GeoEnum, ReplacesTheItemsWithTheListed) {
  const EnumCase& c = GetParam();
  // Listing replaces the items, so this one would raise the count by one if it were kept.
  AddItem("東京都", "dropped by the library before it sends");
  GeoParam p{};
  Put(p.SearchEnumString, c.enum_string);
  ASSERT_EQ(NVX_RVWS_SetGeoParam(&p), 1);
  ASSERT_EQ(Invoke(c.command), 1) << ReadLastError();
  std::vector<GeoItem> items = Items();
  // Fatal, because the first item is read next and a wrong count would make that meaningless.
  ASSERT_EQ(items.size(), c.count);
  if (!items.empty()) {
    EXPECT_STREQ(items[0].ResultCode, c.first_code);
  }
  for (const GeoItem& item : items) EXPECT_STREQ(item.Tag, "");
}

// The gazetteer holds the 47 prefectures; Tokyo's 23 wards with Hachioji
// and Machida; the postal codes under 160 are Shinjuku's alone; 231-8588
// is the prefectural office of Kanagawa.
INSTANTIATE_TEST_SUITE_P(Lists, GeoEnum,
                         ::testing::Values(EnumCase{"Prefectures", "ENUMADDRESS", "", 47, "01"},
                                           EnumCase{"Tokyo", "ENUMADDRESS", "13", 25, "13101"},
                                           EnumCase{"PostalArea", "ENUMZIP", "160", 1, "13104"},
                                           EnumCase{"PostalCode", "ENUMZIP", "231-8588", 1, "14"},
                                           EnumCase{"NoPostalCode", "ENUMZIP", "999", 0, ""}),
                         CaseName<EnumCase>);

// The geocoding service reports its refusals as 2111, where the distance service uses 1111.
TEST_F(GeoCommand, AnUnknownWordFailsWithTheServicesMessage) {
  AddItem("東京都", "kept");
  EXPECT_EQ(Invoke("FINDALL"), 0);
  EXPECT_EQ(ReadLastError().code, 2111);
  EXPECT_EQ(message_, "指定されたコマンドは使用できません。");
  EXPECT_EQ(NVX_RVWS_GetGeoItemsCount(), 1) << "a refused command leaves the items";
}

// An unknown address code is an error here, whereas ENUMZIP succeeds with an empty list when no
// postal code matches.
TEST_F(GeoCommand, EnumeratingUnderAnUnknownCodeFails) {
  GeoParam p{};
  Put(p.SearchEnumString, "99");
  ASSERT_EQ(NVX_RVWS_SetGeoParam(&p), 1);
  EXPECT_EQ(Invoke("ENUMADDRESS"), 0);
  EXPECT_EQ(message_, "住所を特定できません。");
}

}  // namespace
}  // namespace sim_test
