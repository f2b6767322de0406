// A first end-to-end exchange through the generic distance command.
#include <gtest/gtest.h>

#include <cstring>

#include "support/soap_server.h"
#include "support/test_support.h"

namespace {

using kolvarin_test::SoapReply;
using kolvarin_test::SoapServer;

// Sets an identity, adds one location and sends it with the generic command, then reads the
// results back from the library. The queued answer must be in place before the call. Its location
// replaces the one added, so index 0 afterwards gives N9 and not N1.
TEST(ExchangeSmoke, InvokeSendsAndReads) {
  SoapServer server;
  Environ env{};
  std::strcpy(env.UserID, "u");
  std::strcpy(env.UUID, "i");
  std::string url = server.Url();
  std::strcpy(env.WSURL, url.c_str());
  std::strcpy(env.Host, "h");
  env.Port = 80;
  ASSERT_EQ(NVX_RVWS_SetEnviron(&env), 1);
  Loc loc{};
  std::strcpy(loc.Node, "N1");
  // The ampersand cannot stand raw in XML text, so this tag makes the request depend on escaping.
  std::strcpy(loc.Tag, "a&b");
  ASSERT_EQ(NVX_RVWS_AddLoc(&loc), 1);
  server.Push(SoapReply(
      "<InvokeServiceResponse xmlns=\"http://ws.kolvarin.example/RVWS\">"
      "<InvokeServiceResult>true</InvokeServiceResult><DistCalc>"
      "<ResultMessage>fine</ResultMessage>"
      "<Locs><Loc><Node>N9</Node><Lon>1</Lon><Lat>2</Lat><Time>12x</Time><DSec>0</DSec>"
      "<Dist>5</Dist><HighwayTime>0</HighwayTime><HighwayDSec>0</HighwayDSec>"
      "<HighwayDist>0</HighwayDist><Toll_SS>0</Toll_SS><Toll_S>0</Toll_S><Toll_M>0</Toll_M>"
      "<Toll_L>0</Toll_L><Toll_LL>0</Toll_LL><Tag>t</Tag></Loc></Locs>"
      "<Pnts><Pnt><Lon>139.1</Lon><Lat>35.1</Lat></Pnt></Pnts>"
      "</DistCalc></InvokeServiceResponse>"));
  char message[256] = {};
  ASSERT_EQ(NVX_RVWS_Invoke("CALCROUTE", message), 1) << NVX_KPWS_LastErrorCode();
  EXPECT_STREQ(message, "fine");
  Loc out{};
  ASSERT_EQ(NVX_RVWS_GetLoc(&out, 0), 1);
  EXPECT_STREQ(out.Node, "N9");
  // The answer says "12x": the leading digits are taken and the rest is ignored.
  EXPECT_EQ(out.Time, 12);
  EXPECT_EQ(NVX_RVWS_GetPntsCount(), 1);
  ASSERT_EQ(server.RequestCount(), 1u);
  std::cout << server.Requests()[0] << std::endl;
}

}  // namespace
