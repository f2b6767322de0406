// Discovery, account information and the service messages of the
// simulator, through the library.
#include <gtest/gtest.h>

#include <string>

#include "sim_fixture.h"

namespace sim_test {
namespace {

using sim_test::operator<<;

// Every test starts with the library addressed to the administration service, so discovery has to
// find the calculating server by itself.
class Admin : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    // Only a copy is redirected. env_ keeps the address the base fixture gave it and can still be
    // handed to NVX_KPWS_SearchZip below.
    Environ admin = env_;
    Put(admin.WSURL, sim_.Url("RVAdmin/Admin.asmx"));
    ASSERT_EQ(NVX_RVWS_SetEnviron(&admin), 1);
  }
};

// The calls build on one another: the count bounds the indexes, the chosen network picks the
// server, and that choice rewrites the environment which the final calculation uses.
TEST_F(Admin, DiscoveryNamesTheSimulatorsOwnAddress) {
  ASSERT_EQ(NVX_RVWS_GetUsableNWInfosCount(), 2) << ReadLastError();
  NWInfo full{}, local{};
  ASSERT_EQ(NVX_RVWS_GetUsableNWInfo(&full, 0), 1);
  ASSERT_EQ(NVX_RVWS_GetUsableNWInfo(&local, 1), 1);
  EXPECT_STREQ(full.Folder, "JPN-SIM-2024");
  EXPECT_EQ(full.IsTollExist, 1);
  EXPECT_EQ(local.IsTollExist, 0);
  EXPECT_STRNE(full.NWID, local.NWID);

  // Success replaces the stored WSURL, which named RVAdmin/Admin.asmx after SetUp.
  ASSERT_EQ(NVX_RVWS_GetUsableRVServer(&full), 1) << ReadLastError();
  Environ found{};
  ASSERT_EQ(NVX_RVWS_GetEnviron(&found), 1);
  EXPECT_EQ(std::string(found.WSURL), sim_.Url("RVWS/Service.asmx"));
  EXPECT_STREQ(found.Host, "127.0.0.1");
  EXPECT_EQ(found.Port, sim_.port());
  EXPECT_STREQ(found.UserID, "sim-user");
  EXPECT_STREQ(found.UUID, "sim-uuid");
  EXPECT_STRNE(found.HWUID, "");

  // The geocoding server goes into an environment of its own, read back with
  // NVX_RVWS_GetGeoEnviron.
  ASSERT_EQ(NVX_RVWS_GetUsableGeoServer(), 1) << ReadLastError();
  Environ geo{};
  ASSERT_EQ(NVX_RVWS_GetGeoEnviron(&geo), 1);
  EXPECT_EQ(std::string(geo.WSURL), sim_.Url("KPWS/Service.asmx"));

  // The discovered server calculates.
  SetLocs({MakeLoc(kShinjuku, "a"), MakeLoc(kShibuya, "b")});
  // Calculations report success as 0, whereas the discovery calls above return 1.
  EXPECT_EQ(NVX_RVWS_CalcStraightLine(), 0) << ReadLastError();
}

TEST_F(Admin, ANetworkTheAccountMayNotUseIsRefused) {
  NWInfo none{};
  Put(none.NWID, "00000000-0000-0000-0000-000000000000");
  EXPECT_EQ(NVX_RVWS_GetUsableRVServer(&none), 0);
  EXPECT_EQ(ReadLastError().code, 1071);
  // A refused choice must leave the environment exactly as SetUp stored it.
  Environ kept{};
  ASSERT_EQ(NVX_RVWS_GetEnviron(&kept), 1);
  EXPECT_EQ(std::string(kept.WSURL), sim_.Url("RVAdmin/Admin.asmx"));
}

TEST_F(Admin, TheAccountReportsItsLimits) {
  UserInformation info{};
  ASSERT_EQ(NVX_RVWS_GetUserInformation(&info), 1) << ReadLastError();
  EXPECT_EQ(Utf8Of(info.MemberKind), "シミュレータ");
  EXPECT_STREQ(info.ExpiryDate, "2099/12/31");
  EXPECT_EQ(info.CalcRouteMaxLocs, 1000);
  EXPECT_EQ(info.CalcOptRouteMaxLocs, 500);
  // These two area limits, 180 minutes and 100000 metres, are the ones the area tests overstep by
  // one with 181 and 100001.
  EXPECT_EQ(info.CalcAreaMaxTime, 180);
  EXPECT_EQ(info.CalcAreaMaxDist, 100000);
  EXPECT_EQ(info.GeoMaxAddressLevel, 2);
  EXPECT_EQ(info.GeoMaxLocs, 1000);
  EXPECT_GT(info.MaxCalcCount, 0);
  EXPECT_STREQ(info.Expand_Str_2, "sim-user");
}

// Comparing differences makes the starting counts irrelevant: two successful calculations add 2,
// the refused one adds nothing, and the postal code search adds 1 to GeoCount.
TEST_F(Admin, TheUsageCountersCountTheCalculationsAndSearchesServed) {
  UserInformation before{}, after{};
  ASSERT_EQ(NVX_RVWS_GetUserInformation(&before), 1) << ReadLastError();

  SetLocs({MakeLoc(kShinjuku, "a"), MakeLoc(kOsaka, "b")});
  ASSERT_EQ(NVX_RVWS_CalcRoute(), 0) << ReadLastError();
  // A calculation writes its figures into the stored locations, so the list is set afresh before
  // the next one.
  SetLocs({MakeLoc(kShinjuku, "a"), MakeLoc(kOsaka, "b")});
  ASSERT_EQ(NVX_RVWS_CalcStraightLine(), 0) << ReadLastError();
  SetLocs({MakeLoc(kShinjuku, "alone")});
  ASSERT_EQ(NVX_RVWS_CalcRoute(), 2) << "a refused calculation is not counted";
  SearchZipItem zip{};
  Put(zip.SearchZip, "160-0021");
  AddressSearchParam param{};
  GeoInfo geo{};
  ASSERT_EQ(NVX_KPWS_SearchZip(&env_, &param, 1, &zip, &geo), 0) << ReadLastError();
  char message[512];
  ASSERT_EQ(NVX_RVWS_GetRVWSMessage(0, message), 1) << "a message is neither";

  ASSERT_EQ(NVX_RVWS_GetUserInformation(&after), 1) << ReadLastError();
  EXPECT_EQ(after.CalcCount, before.CalcCount + 2);
  EXPECT_EQ(after.GeoCount, before.GeoCount + 1);
}

struct MessageCase {
  const char* name;
  // Either service's message lookup; both have this signature, which lets one test body serve the
  // two.
  int (*get)(int number, char* out);
  int number;
  const char* text;
};

class Messages : public SimTest, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(Messages, AreNumbered) {
  char out[512] = {};
  ASSERT_EQ(GetParam().get(GetParam().number, out), 1) << ReadLastError();
  EXPECT_EQ(Utf8(out), GetParam().text);
}

// Number 3 appears twice because each service words it differently. An unknown number is no
// failure: the lookup still returns 1, with a text that quotes the number.
INSTANTIATE_TEST_SUITE_P(
    Numbers, Messages,
    ::testing::Values(
        MessageCase{"DistanceSuccess", NVX_RVWS_GetRVWSMessage, 0, "正常に終了しました。"},
        MessageCase{"DistanceUnplaced", NVX_RVWS_GetRVWSMessage, 3,
                    "地点を道路網上に特定できません。"},
        MessageCase{"GeocodingUnplaced", NVX_KPWS_GetKPWSMessage, 3, "住所を特定できません。"},
        MessageCase{"Notice", NVX_RVWS_GetRVWSMessage, 101, "サービスは通常どおり稼働しています。"},
        MessageCase{"Unknown", NVX_KPWS_GetKPWSMessage, -12, "メッセージ番号-12はありません。"}),
    CaseName<MessageCase>);

}  // namespace
}  // namespace sim_test
