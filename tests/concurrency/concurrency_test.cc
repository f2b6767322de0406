// Several threads of an application calling the library at once: exchanges
// in flight while other threads read, replace and empty the same lists, read
// the results and the last error, and change the settings.  Every call runs
// whole under the library's lock, so each returns one of its documented
// results and the lists stay consistent.  Built with ThreadSanitizer, this
// is also the test that finds a data race.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "kolvarin.h"
#include "support/soap_server.h"

namespace {

using kolvarin_test::Reply;
using kolvarin_test::SoapReply;
using kolvarin_test::SoapServer;

constexpr int kLocs = 3;
constexpr int kMaxLocs = 20;

std::string RouteAnswer() {
  std::string locs;
  for (int i = 0; i < kLocs; ++i) {
    locs += "<Loc><Node>N" + std::to_string(i) +
            "</Node><Lon>139.7</Lon><Lat>35.6</Lat><Time>1</Time><DSec>2</DSec><Dist>3</Dist>"
            "<HighwayTime>0</HighwayTime><HighwayDSec>0</HighwayDSec><HighwayDist>0</HighwayDist>"
            "<Toll_SS>0</Toll_SS><Toll_S>0</Toll_S><Toll_M>0</Toll_M><Toll_L>0</Toll_L>"
            "<Toll_LL>0</Toll_LL><Tag>t</Tag></Loc>";
  }
  std::string pnts;
  for (int i = 0; i < 200; ++i) pnts += "<Pnt><Lon>139.1</Lon><Lat>35.1</Lat></Pnt>";
  return SoapReply("<CalcRouteResponse><CalcRouteResult>0</CalcRouteResult><Locs>" + locs +
                   "</Locs><Pnts>" + pnts +
                   "</Pnts><Rns/><Trds/><NWInfo><Folder>f</Folder><Note>n</Note>"
                   "<IsDetailExist>true</IsDetailExist><IsTollExist>false</IsTollExist>"
                   "<NWID>1</NWID><NWID_WithoutSpeed>2</NWID_WithoutSpeed></NWInfo>"
                   "</CalcRouteResponse>")
      .body;
}

std::string GeoAnswer() {
  return SoapReply(
             "<InvokeServiceResponse><InvokeServiceResult>true</InvokeServiceResult>"
             "<KPWSGeoCommand><ResultMessage>ok</ResultMessage><GeoItems><GeoItem>"
             "<SearchString>s</SearchString><ResultLevel>1</ResultLevel><UpperLevel>0</UpperLevel>"
             "<LowerLevel>0</LowerLevel><ResultCode>1</ResultCode><ResultAddress>a</ResultAddress>"
             "<ResultRestAddress/><ResultKana/><ResultKataKana/><ResultZip/><Lon>1</Lon>"
             "<Lat>2</Lat><Tag>t</Tag></GeoItem></GeoItems></KPWSGeoCommand>"
             "</InvokeServiceResponse>")
      .body;
}

Loc MakeLoc(int i) {
  Loc loc{};
  std::snprintf(loc.Node, sizeof loc.Node, "N%d", i);
  std::snprintf(loc.Lon, sizeof loc.Lon, "139.%d", i);
  return loc;
}

TEST(Concurrency, ExchangesListsAndSettingsFromManyThreads) {
  SoapServer distance;
  Reply route;
  route.body = RouteAnswer();
  distance.SetStandingReply(route);
  SoapServer geocoding;
  Reply geo;
  geo.body = GeoAnswer();
  geocoding.SetStandingReply(geo);

  Environ env{};
  std::snprintf(env.WSURL, sizeof env.WSURL, "%s", distance.Url().c_str());
  ASSERT_EQ(NVX_RVWS_SetEnviron(&env), 1);
  Environ geo_env{};
  std::snprintf(geo_env.WSURL, sizeof geo_env.WSURL, "%s", geocoding.Url("/KPWS").c_str());
  ASSERT_EQ(NVX_RVWS_SetGeoEnviron(&geo_env), 1);
  ASSERT_EQ(NVX_RVWS_SetTimeout(5000, 5000, 5000), 0);

  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  auto expect = [&](bool ok) {
    if (!ok) ++bad;
  };
  std::vector<std::thread> threads;
  // Exchanges: routes over whatever the list holds, and geocoding.
  threads.emplace_back([&] {
    while (!stop) {
      int rc = NVX_RVWS_CalcRoute();
      expect(rc == 0 || rc == -1);
      Pnt pnt;
      int count = NVX_RVWS_GetPntsCount();
      expect(count == 0 || count == 200);
      if (count > 0) NVX_RVWS_GetPnt(&pnt, count - 1);
    }
  });
  threads.emplace_back([&] {
    while (!stop) {
      NVX_RVWS_ClearGeoItems();
      GeoItem item{};
      expect(NVX_RVWS_AddGeoItem(&item) >= 1);
      char message[256];
      expect(NVX_RVWS_GeoInvoke("GEOCODE", message) == 1);
      GeoItem out{};
      NVX_RVWS_GetGeoItem(&out, 0);
    }
  });
  // The location list replaced, grown and emptied under the exchanges.
  threads.emplace_back([&] {
    Loc locs[kLocs];
    for (int i = 0; i < kLocs; ++i) locs[i] = MakeLoc(i);
    for (int round = 0; !stop; ++round) {
      expect(NVX_RVWS_SetLocs(locs, kLocs) == 1);
      Loc more = MakeLoc(round);
      int count = NVX_RVWS_AddLoc(&more);
      expect(count >= 1 && count <= kMaxLocs);
      if (round % 3 == 0) expect(NVX_RVWS_ClearLocs() == 1);
    }
  });
  // Readers of the lists, the results and the last error.
  threads.emplace_back([&] {
    std::vector<Loc> buffer(kMaxLocs);
    char message[512];
    while (!stop) {
      int count = NVX_RVWS_GetLocsCount();
      expect(count >= 0 && count <= kMaxLocs);
      NVX_RVWS_GetLocs(buffer.data());
      Loc loc;
      NVX_RVWS_GetLoc(&loc, 0);
      NWInfo info;
      NVX_RVWS_GetNWInfo(&info);
      NVX_KPWS_LastErrorCode();
      expect(NVX_KPWS_LastErrorMessage(message) >= 0);
    }
  });
  // Settings changed under the exchanges.
  threads.emplace_back([&] {
    CRParam param{};
    for (int round = 0; !stop; ++round) {
      param.RouteKind = round % 3;
      expect(NVX_RVWS_SetCRParam(&param) == 1);
      expect(NVX_RVWS_SetTimeout(5000, 5000, 5000 + round % 2) == 0);
      expect(NVX_RVWS_SetProxyInfoA(0, nullptr, nullptr, nullptr, nullptr, nullptr) == 0);
    }
  });

  std::this_thread::sleep_for(std::chrono::seconds(3));
  stop = true;
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(bad.load(), 0);
  EXPECT_GT(distance.RequestCount(), 0u);
  EXPECT_GT(geocoding.RequestCount(), 0u);
  // The lists are whole after it all.
  int count = NVX_RVWS_GetLocsCount();
  EXPECT_GE(count, 0);
  EXPECT_LE(count, kMaxLocs);
}

}  // namespace
