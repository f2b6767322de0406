// Straight-line calculation: its request, the results it reads (locations,
// points, network) and those it never fills (route nodes, toll sections),
// and its network description whose children may be missing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/calc_responses.h"

namespace {

using namespace kolvarin_test::calc;
using kolvarin_test::ReadLastError;
using kolvarin_test::Sjis;

// Runs straight-line calculations against a test server. Each test queues replies with
// server_.Push, makes the call, then compares either the request body the server recorded or the
// results the library now holds with the expected values. A reply has to be queued before the call
// that consumes it. Results live in the library and outlast a calculation, so the last two tests
// first run one with known results and then check what the next one overwrites, empties or leaves.
class StraightLineCalc : public CalcTest {};

TEST_F(StraightLineCalc, SendsTheParametersAndTheLocations) {
  CSLParam param{};
  param.Datum = 1;
  param.CoordinateFormat = -2;
  ASSERT_EQ(NVX_RVWS_SetCSLParam(&param), 1);
  Loc first = SampleLoc(4);
  Put(first.Node, Sjis(u8"駅&1"));
  ASSERT_EQ(NVX_RVWS_AddLoc(&first), 1);
  Loc second{};
  Put(second.Lon, "139.5");
  Put(second.Lat, "35.5");
  ASSERT_EQ(NVX_RVWS_AddLoc(&second), 2);

  server_.Push(CalcReply("CalcStraightLine", "0"));
  ASSERT_EQ(NVX_RVWS_CalcStraightLine(), 0) << ReadLastError();
  ASSERT_EQ(server_.RequestCount(), 1u);
  // The node went in as code page 932 and must arrive as UTF-8, with & escaped. The second
  // location, zeroed apart from its coordinates, still sends empty Node and Tag elements.
  const std::string body =
      "<CSLParam><Datum>1</Datum><CoordinateFormat>-2</CoordinateFormat></CSLParam>"
      "<Locs><Loc><Node>" +
      std::string(u8"駅&amp;1") + "</Node><Lon>139.104</Lon><Lat>35.204</Lat>" + kZeroFigures +
      "<Tag>tag-4</Tag></Loc>"
      "<Loc><Node></Node><Lon>139.5</Lon><Lat>35.5</Lat>" +
      kZeroFigures + "<Tag></Tag></Loc></Locs>";
  EXPECT_EQ(server_.Body(0), ExpectedRequest("CalcStraightLine", server_.Url(), body));
}

// A route fills route nodes and toll sections; the straight line that
// follows leaves them empty, whatever its answer carries, even unreadable
// ones.
TEST_F(StraightLineCalc, ReadsLocationsPointsAndNetworkButNoRouteNodesOrTolls) {
  AddDestinations(Destinations::kLocs, 2);
  server_.Push(CalcReply("CalcRoute", "0", EverythingRecords(2)));
  ASSERT_EQ(NVX_RVWS_CalcRoute(), 0) << ReadLastError();
  // Both lists must be non-empty here, or the zero counts at the end would prove nothing.
  ASSERT_EQ(NVX_RVWS_GetRnsCount(), 2);
  ASSERT_EQ(NVX_RVWS_GetTrdsCount(), 1);

  const std::vector<Loc> locs = {SampleLoc(81), SampleLoc(82)};
  const std::vector<Pnt> pnts = {SamplePnt(7)};
  NWInfo network = SampleNWInfo();
  Put(network.Folder, "NW-LINE");
  server_.Push(CalcReply("CalcStraightLine", "0",
                         LocsElement(locs) + List("Pnts", "Pnt", pnts) +
                             List("Rns", "Rn", AnswerRns()) + "<Rns><Rn><Name>x</Name></Rn></Rns>" +
                             List("Trds", "Trd", AnswerTrds()) +
                             "<Trds><Trd><Dist>1</Dist></Trd></Trds>" + NWInfoElement(network)));
  ASSERT_EQ(NVX_RVWS_CalcStraightLine(), 0) << ReadLastError();
  EXPECT_EQ(LocsNow(), Described(locs));
  EXPECT_EQ(PntsNow(), Described(pnts));
  EXPECT_EQ(NVX_RVWS_GetRnsCount(), 0);
  EXPECT_EQ(NVX_RVWS_GetTrdsCount(), 0);
  EXPECT_EQ(NWInfoNow(), Describe(network));
}

// A child missing from the network description leaves its field as the
// previous calculation wrote it; the others come from the answer.
TEST_F(StraightLineCalc, NetworkChildrenMayBeMissing) {
  AddDestinations(Destinations::kLocs, 1);
  const NWInfo first = SampleNWInfo();
  NWInfo second{};
  Put(second.Folder, "NW2025");
  Put(second.Note, "Second network");
  second.IsDetailExist = 0;
  second.IsTollExist = 1;
  Put(second.NWID, "{AAAAAAAA-2222-3333-4444-555555555555}");
  Put(second.NWID_WithoutSpeed, "{BBBBBBBB-7777-8888-9999-000000000000}");

  for (const std::string child :
       {"Note", "IsDetailExist", "IsTollExist", "NWID", "NWID_WithoutSpeed"}) {
    SCOPED_TRACE("without " + child);
    // The full reply is loaded again in each round. Without it the omitted field would keep the
    // value that second gave it a round earlier, and a kept field could not be told from an
    // answered one.
    server_.Push(CalcReply("CalcStraightLine", "0", NWInfoElement(first)));
    ASSERT_EQ(NVX_RVWS_CalcStraightLine(), 0) << ReadLastError();
    ASSERT_EQ(NWInfoNow(), Describe(first));

    server_.Push(
        CalcReply("CalcStraightLine", "0", Record("NWInfo", Without(ChildrenOf(second), child))));
    ASSERT_EQ(NVX_RVWS_CalcStraightLine(), 0) << ReadLastError();
    // Start from second and put back just the omitted field. Folder is not among the children
    // tried, so it is expected from second in each round.
    NWInfo expected = second;
    if (child == "Note") std::memcpy(expected.Note, first.Note, sizeof first.Note);
    if (child == "IsDetailExist") expected.IsDetailExist = first.IsDetailExist;
    if (child == "IsTollExist") expected.IsTollExist = first.IsTollExist;
    if (child == "NWID") std::memcpy(expected.NWID, first.NWID, sizeof first.NWID);
    if (child == "NWID_WithoutSpeed") {
      std::memcpy(expected.NWID_WithoutSpeed, first.NWID_WithoutSpeed,
                  sizeof first.NWID_WithoutSpeed);
    }
    EXPECT_EQ(NWInfoNow(), Describe(expected));
  }
}

}  // namespace
