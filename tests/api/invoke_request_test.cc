// The request of the generic distance command (NVX_RVWS_Invoke): the bytes
// it sends, the service a command goes to, and the commands that change
// what is sent.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "support/responses.h"
#include "support/soap_server.h"
#include "support/test_support.h"

namespace {

using kolvarin_test::Failure;
using kolvarin_test::ReadLastError;
using kolvarin_test::Sjis;
using kolvarin_test::SoapServer;
using namespace kolvarin_test::responses;

// Tests here run the library's Invoke against a SoapServer owned by the fixture and then read back
// the request that server recorded. SetUp points the library at server_, a reply is queued with
// Push before Invoke runs, and the head or body is fetched by request index afterwards.
// Environment, parameters and locations are held by the library rather than the fixture, so a
// first AddLoc that must return 1 relies on an empty list at the start of the test.
class InvokeRequest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes gtest skip the test body, so no command is sent when the server
  // could not be set.
  void SetUp() override { ASSERT_EQ(UseServer(server_), 1); }

  // Pushes a plain successful answer, runs the command and returns the
  // body of the request it sent.
  std::string Send(const char* command, const std::string& dist_calc = "") {
    // The reply has to be queued before Invoke, which needs its answer during the call.
    server_.Push(InvokeReply("true", dist_calc));
    int rc = NVX_RVWS_Invoke(command, nullptr);
    // EXPECT rather than ASSERT, because the ASSERT macros can only be used in functions returning
    // void.
    EXPECT_EQ(rc, 1) << "last error " << NVX_KPWS_LastErrorCode();
    // With no request recorded, the index RequestCount() - 1 below would not name a request; the
    // empty string makes the caller's find fail instead.
    if (server_.RequestCount() == 0) return "";
    return server_.Body(server_.RequestCount() - 1);
  }

  SoapServer server_;
};

// Compares the full body as one string, so element order, escaping and the absence of whitespace
// between elements are all pinned. A field added to the request has to be added to the expected
// text at the same place.
TEST_F(InvokeRequest, WholeRequestOfASmallCase) {
  Environ env{};
  Put(env.UserID, "user1");
  Put(env.UUID, "uuid-1");
  Put(env.HWUID, "hw-1");  // stored, sent empty
  // The record sent must name this server, since the command goes to it and the expected body
  // repeats the same URL. Host and Port below only appear as text in the body.
  Put(env.WSURL, server_.Url());
  Put(env.Host, "example.host");
  env.Port = 8080;
  ASSERT_EQ(NVX_RVWS_SetEnviron(&env), 1);

  Param param = SampleParam();
  // The two integer extremes check that the sign and all ten digits come through: -2147483648 for
  // Datum and 2147483647 for CalcArea_Range.
  param.Datum = INT_MIN;
  param.CalcArea_Range = INT_MAX;
  Put(param.CalcArea_StartNode, "S&<1");
  ASSERT_EQ(NVX_RVWS_SetParam(&param), 1);

  // Result figures and Dist filled in, which the request must not carry.
  Loc first = SampleLoc(1);
  // The markup characters must arrive escaped, as a&lt;b&amp;c.
  Put(first.Tag, "a<b&c");
  ASSERT_EQ(NVX_RVWS_AddLoc(&first), 1);
  Loc second{};
  // The record holds the text as Sjis returns it, while the expected body holds the plain UTF-8
  // text, so the library has to convert it on the way out.
  Put(second.Node, Sjis(u8"東京駅"));
  Put(second.Lon, "139.767");
  Put(second.Lat, "35.681");
  // 77 must not show up in the body: the expected Loc elements have no Dist element at all.
  second.Dist = 77;
  Put(second.Tag, Sjis(u8"東京タワー"));
  ASSERT_EQ(NVX_RVWS_AddLoc(&second), 2);

  server_.Push(InvokeReply("true", ""));
  ASSERT_EQ(NVX_RVWS_Invoke("CALCROUTE", nullptr), 1);
  ASSERT_EQ(server_.RequestCount(), 1u);

  const std::string url = server_.Url();
  // Used for both locations, because these figures go out as 0 whatever the records hold.
  const std::string fixed_figures =
      "<Time>0</Time><DSec>0</DSec><HighwayTime>0</HighwayTime>"
      "<HighwayDSec>0</HighwayDSec><HighwayDist>0</HighwayDist>"
      "<Toll_SS>0</Toll_SS><Toll_S>0</Toll_S><Toll_M>0</Toll_M>"
      "<Toll_L>0</Toll_L><Toll_LL>0</Toll_LL>";
  // Apart from the values set above, the Param numbers come from SampleParam. They differ from
  // field to field (2, 3, 4 and so on, with -11 and -18 negative), so two swapped fields would
  // break the comparison.
  const std::string expected =
      "<?xml version=\"1.0\"?>\n"
      "<SOAP-ENV:Envelope"
      " xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
      " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
      " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
      "<SOAP-ENV:Body><InvokeService xmlns=\"http://ws.kolvarin.example/RVWS\">"
      "<DistCalc><Command>CALCROUTE</Command><ResultMessage></ResultMessage>"
      "<Environ><UserID>user1</UserID><UUID>uuid-1</UUID><HWUID></HWUID>"
      "<WSURL>" +
      url +
      "</WSURL><Host>example.host</Host><Port>8080</Port></Environ>"
      "<Param><Datum>-2147483648</Datum><CoordinateFormat>2</CoordinateFormat>"
      "<CalcKind>3</CalcKind><NotUseHiway>4</NotUseHiway><LocsOutput>5</LocsOutput>"
      "<PntsOutput>6</PntsOutput><RnsOutput>7</RnsOutput><TrdsOutput>8</TrdsOutput>"
      "<CalcRoute_HighwayOutput>9</CalcRoute_HighwayOutput>"
      "<CalcRoute_TollOutput>10</CalcRoute_TollOutput>"
      "<CalcRoute_RouteKind>-11</CalcRoute_RouteKind>"
      "<CalcArea_StartNode>S&amp;&lt;1</CalcArea_StartNode>"
      "<CalcArea_StartLon>139.13</CalcArea_StartLon>"
      "<CalcArea_StartLat>35.14</CalcArea_StartLat>"
      "<CalcArea_AreaKind>15</CalcArea_AreaKind>"
      "<CalcArea_Range>2147483647</CalcArea_Range>"
      "<CalcArea_PolygonLevel>17</CalcArea_PolygonLevel>"
      "<CalcArea_AreaDirection>-18</CalcArea_AreaDirection></Param>"
      "<Locs>"
      "<Loc><Node>N1</Node><Lon>139.101</Lon><Lat>35.201</Lat>" +
      fixed_figures +
      "<Tag>a&lt;b&amp;c</Tag></Loc>"
      "<Loc><Node>" +
      std::string(u8"東京駅") +
      "</Node><Lon>139.767</Lon>"
      "<Lat>35.681</Lat>" +
      fixed_figures + "<Tag>" + std::string(u8"東京タワー") +
      "</Tag></Loc>"
      "</Locs>"
      "<Pnts/><Rns/><Trds/><NWInfo xmlns=\"\" xsi:nil=\"true\"/></DistCalc>"
      "</InvokeService></SOAP-ENV:Body></SOAP-ENV:Envelope>";
  EXPECT_EQ(server_.Body(0), expected);

  // rfind with start position 0 can only match at the very beginning, which makes this a
  // starts-with check.
  std::string head = server_.Head(0);
  EXPECT_EQ(head.rfind("POST /RVWS/Service.asmx HTTP/1.1\r\n", 0), 0u) << head;
  // The leading line break ties the match to the start of a header line.
  EXPECT_NE(head.find("\r\nSOAPAction: \"http://ws.kolvarin.example/RVWS/InvokeService\""),
            std::string::npos)
      << head;
}

// The locations go out as they stand: the records are not changed by
// sending them, and sending twice sends the same list.
TEST_F(InvokeRequest, LocationsAreSentAgainUnchanged) {
  Loc loc = SampleLoc(3);
  ASSERT_EQ(NVX_RVWS_AddLoc(&loc), 1);
  std::string first = Send("CALCROUTE");
  std::string second = Send("CALCROUTE");
  // Also guards the comparison below: Send returns an empty string when nothing was sent, and two
  // empty strings would be equal.
  EXPECT_NE(first.find("<Locs><Loc><Node>N3</Node>"), std::string::npos) << first;
  EXPECT_EQ(first, second);
  Loc out{};
  ASSERT_EQ(NVX_RVWS_GetLoc(&out, 0), 1);
  EXPECT_EQ(Describe(out), Describe(loc));
}

// An empty list is still written as an opening and a closing tag, unlike Pnts, Rns and Trds, which
// the whole-request test expects in the short form.
TEST_F(InvokeRequest, EmptyLocationListSendsEmptyLocs) {
  std::string body = Send("GETNETWORKINFO");
  EXPECT_NE(body.find("</Param><Locs></Locs>"), std::string::npos) << body;
}

// A command containing ENUMNEARNODE sends no locations, and the answer's
// locations replace the list.
TEST_F(InvokeRequest, EnumNearNodeEmptiesLocationsBeforeSending) {
  // The second name has extra characters on both sides, which shows that the text is searched for
  // and not compared as a whole.
  for (const char* command : {"ENUMNEARNODE", "xENUMNEARNODE2"}) {
    SCOPED_TRACE(command);
    // The previous round left two locations in the library, and AddLoc below must count from 1
    // again.
    ASSERT_EQ(NVX_RVWS_ClearLocs(), 1);
    for (int id = 1; id <= 3; ++id) {
      Loc loc = SampleLoc(id);
      ASSERT_EQ(NVX_RVWS_AddLoc(&loc), id);
    }
    std::string body =
        Send(command, List("Locs", "Loc", std::vector<Loc>{SampleLoc(7), SampleLoc(8)}));
    EXPECT_NE(body.find("</Param><Locs></Locs>"), std::string::npos) << body;
    // Three were added and two came back, so 2 proves replacement; appending to the old list would
    // give 5.
    ASSERT_EQ(NVX_RVWS_GetLocsCount(), 2);
    Loc out{};
    ASSERT_EQ(NVX_RVWS_GetLoc(&out, 0), 1);
    EXPECT_EQ(Describe(out), Describe(SampleLoc(7)));
    ASSERT_EQ(NVX_RVWS_GetLoc(&out, 1), 1);
    EXPECT_EQ(Describe(out), Describe(SampleLoc(8)));
  }
}

// An ENUMNEARNODE answer without locations leaves the list empty: the
// locations were dropped before sending.
TEST_F(InvokeRequest, EnumNearNodeWithoutLocationsInTheAnswerLeavesNone) {
  Loc loc = SampleLoc(1);
  ASSERT_EQ(NVX_RVWS_AddLoc(&loc), 1);
  // Send's default argument leaves the answer without a location list, so nothing refills the one
  // emptied before sending.
  Send("ENUMNEARNODE");
  EXPECT_EQ(NVX_RVWS_GetLocsCount(), 0);
}

// Commands of other names keep the locations in the request.
TEST_F(InvokeRequest, OtherCommandsSendTheLocations) {
  // ENUMNEAR is only the beginning of the name and enumnearnode differs in case, so neither counts
  // as containing ENUMNEARNODE.
  for (const char* command : {"CALCROUTE", "GETNEARESTNODE", "ENUMNEAR", "enumnearnode"}) {
    SCOPED_TRACE(command);
    ASSERT_EQ(NVX_RVWS_ClearLocs(), 1);
    Loc loc = SampleLoc(4);
    ASSERT_EQ(NVX_RVWS_AddLoc(&loc), 1);
    std::string body = Send(command);
    EXPECT_NE(body.find("</Param><Locs><Loc><Node>N4</Node>"), std::string::npos) << body;
  }
}

// The service a command goes to: the distance service when the command
// contains one of its operation names, the geocoding service otherwise.
struct RouteCase {
  const char* command;
  // Picks the expected namespace, the SOAPAction and the element that wraps the command.
  bool distance;
  const char* command_element;  // the command as written into the request
};

// gtest finds this overload by argument-dependent lookup; without it a failing case would be shown
// as the raw bytes of the struct.
void PrintTo(const RouteCase& c, std::ostream* os) {
  *os << '"' << kolvarin_test::Escaped(c.command) << '"';
}

// InvokeRequest is already a gtest Test, so only WithParamInterface is added; TestWithParam would
// bring in a second Test base.
class InvokeCommandRoute : public InvokeRequest, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(InvokeCommandRoute, ChoosesServiceByCommandText) {
  const RouteCase& c = GetParam();
  std::string body = Send(c.command);
  ASSERT_EQ(server_.RequestCount(), 1u);
  std::string head = server_.Head(0);
  std::string ns =
      c.distance ? "http://ws.kolvarin.example/RVWS" : "http://ws.kolvarin.example/KPWS";
  std::string action = "\r\nSOAPAction: \"" + ns + "/InvokeService\"\r\n";
  EXPECT_NE(head.find(action), std::string::npos) << head;
  // Checks namespace, wrapper element and command as one run of text, so they must also be
  // adjacent and in this order.
  std::string opening = "<InvokeService xmlns=\"" + ns + "\"><" +
                        (c.distance ? "DistCalc" : "KPWSGeoCommand") + "><Command>" +
                        c.command_element + "</Command>";
  EXPECT_NE(body.find(opening), std::string::npos) << body;
  // The wrapper element of the other service must be absent.
  EXPECT_EQ(body.find(c.distance ? "KPWSGeoCommand" : "<DistCalc>"), std::string::npos) << body;
}

// MY_CALCAREA_2 matches inside a longer name, while a lower-case or split name does not match. The
// empty string is a valid command that is sent with an empty Command element, in contrast to null.
INSTANTIATE_TEST_SUITE_P(Commands, InvokeCommandRoute,
                         ::testing::Values(RouteCase{"CALCROUTE", true, "CALCROUTE"},
                                           RouteCase{"CALCOPTROUTE", true, "CALCOPTROUTE"},
                                           RouteCase{"CALCAREA", true, "CALCAREA"},
                                           RouteCase{"GETNETWORKINFO", true, "GETNETWORKINFO"},
                                           RouteCase{"GETNEARESTNODE", true, "GETNEARESTNODE"},
                                           RouteCase{"ENUMNEARNODE", true, "ENUMNEARNODE"},
                                           RouteCase{"MY_CALCAREA_2", true, "MY_CALCAREA_2"},
                                           RouteCase{"SEARCHADDRESS", false, "SEARCHADDRESS"},
                                           RouteCase{"calcroute", false, "calcroute"},
                                           RouteCase{"CALC ROUTE", false, "CALC ROUTE"},
                                           RouteCase{"A&B", false, "A&amp;B"},
                                           RouteCase{"", false, ""}));

TEST_F(InvokeRequest, NullCommandFailsWithoutSending) {
  // Queued so that a request sent by mistake would be answered and then show in the count below.
  server_.Push(InvokeReply("true", ""));
  // Leaves another error behind, so that reading 1111 afterwards proves this Invoke set it.
  NVX_RVWS_GetEnviron(nullptr);  // a different failure first
  EXPECT_EQ(NVX_RVWS_Invoke(nullptr, nullptr), 0);
  EXPECT_EQ(ReadLastError(), Failure(1111, u8"Invokeに失敗しました"));
  EXPECT_EQ(server_.RequestCount(), 0u);
}

}  // namespace
