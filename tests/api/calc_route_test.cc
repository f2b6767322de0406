// Route and optimised-route calculation: the request they send and the
// points, route nodes, toll sections and location order they read.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/calc_responses.h"

namespace {

using namespace kolvarin_test::calc;
using kolvarin_test::ReadLastError;
using kolvarin_test::Sjis;

// Each TEST_P on this fixture runs once for CalcRoute and once for CalcOptRoute. The two share the
// parameter record and the result lists, so the tests differ only in op.name, for the reply and
// the expected texts, and in op.run.
class RouteCalc : public CalcTest, public ::testing::WithParamInterface<Operation> {};

INSTANTIATE_TEST_SUITE_P(Calc, RouteCalc, ::testing::ValuesIn(Named({"CalcRoute", "CalcOptRoute"})),
                         OperationName);

TEST_P(RouteCalc, SendsTheParametersAndTheLocations) {
  const Operation op = GetParam();
  // Every member gets a different value, so elements sent in the wrong order or from the wrong
  // member change the body. RouteKind is negative to cover the sign.
  CRParam param{};
  param.Datum = 1;
  param.CoordinateFormat = 2;
  param.CalcKind = 3;
  param.Transport = 4;
  param.PntsOutput = 5;
  param.RnsOutput = 6;
  param.TrdsOutput = 7;
  param.HighwayOutput = 8;
  param.TollOutput = 9;
  param.RouteKind = -2;
  ASSERT_EQ(NVX_RVWS_SetCRParam(&param), 1);

  // Figures and Dist filled in: the request carries zeros and no Dist.
  Loc first = SampleLoc(1);
  Put(first.Tag, "a<b&c>d");
  ASSERT_EQ(NVX_RVWS_AddLoc(&first), 1);
  // Value-initialised, so the figures not set here are 0 anyway. Time 5 and Dist 77 are the ones
  // that would show if the request took them from the record.
  Loc second{};
  Put(second.Node, Sjis(u8"東京駅"));
  Put(second.Lon, "139.767");
  Put(second.Lat, "35.681");
  second.Time = 5;
  second.Dist = 77;
  Put(second.Tag, Sjis(u8"東京タワー"));
  ASSERT_EQ(NVX_RVWS_AddLoc(&second), 2);
  AddDestinations(Destinations::kGeoLocs, 1);  // not sent

  server_.Push(CalcReply(op.name, "0"));
  ASSERT_EQ(op.run(), 0) << ReadLastError();
  ASSERT_EQ(server_.RequestCount(), 1u);
  // Written out in full, because names, order, escaping and empty spaces between elements are all
  // part of the comparison. Texts go in as code page 932 and are expected here as UTF-8.
  const std::string body =
      "<CRParam><Datum>1</Datum><CoordinateFormat>2</CoordinateFormat>"
      "<CalcKind>3</CalcKind><Transport>4</Transport><PntsOutput>5</PntsOutput>"
      "<RnsOutput>6</RnsOutput><TrdsOutput>7</TrdsOutput>"
      "<HighwayOutput>8</HighwayOutput><TollOutput>9</TollOutput>"
      "<RouteKind>-2</RouteKind></CRParam>"
      "<Locs><Loc><Node>N1</Node><Lon>139.101</Lon><Lat>35.201</Lat>" +
      std::string(kZeroFigures) +
      "<Tag>a&lt;b&amp;c&gt;d</Tag></Loc>"
      "<Loc><Node>" +
      u8"東京駅" + "</Node><Lon>139.767</Lon><Lat>35.681</Lat>" + kZeroFigures + "<Tag>" +
      u8"東京タワー" + "</Tag></Loc></Locs>";
  EXPECT_EQ(server_.Body(0), ExpectedRequest(op.name, server_.Url(), body));
}

TEST_P(RouteCalc, ReadsPointsRouteNodesTollSectionsAndNetwork) {
  const Operation op = GetParam();
  AddDestinations(Destinations::kLocs, 2);
  // Each point gives the first Lon and Lat inside it; missing ones are empty.
  const std::string pnts =
      "<Pnts>"
      "<Pnt><Lon>139.1</Lon><Lat>35.1</Lat></Pnt>"
      "<Pnt><Point><Lon>139.2</Lon><Lat>35.2</Lat></Point></Pnt>"
      "<Pnt><Lon>139.31</Lon><Lon>139.32</Lon><Lat>35.3</Lat></Pnt>"
      "<Pnt><Lat>35.4</Lat></Pnt>"
      "</Pnts>";
  const std::vector<Trd> trds = {SampleTrd(1), SampleTrd(2)};
  // The answer holds all the kinds of record at once, so the test also shows that reading one list
  // doesn't disturb the next.
  server_.Push(CalcReply(op.name, "0",
                         LocsElement({AnswerLoc(0), AnswerLoc(1)}) + pnts +
                             List("Rns", "Rn", AnswerRns()) + List("Trds", "Trd", trds) +
                             NWInfoElement(SampleNWInfo())));
  ASSERT_EQ(op.run(), 0) << ReadLastError();
  EXPECT_EQ(LocsNow(), Described(std::vector<Loc>{AnswerLoc(0), AnswerLoc(1)}));
  EXPECT_EQ(PntsNow(), (std::vector<std::string>{"Lon=139.1 Lat=35.1", "Lon=139.2 Lat=35.2",
                                                 "Lon=139.31 Lat=35.3", "Lon= Lat=35.4"}));
  EXPECT_EQ(RnsNow(), Described(AnswerRns()));
  EXPECT_EQ(TrdsNow(), Described(trds));
  EXPECT_EQ(NWInfoNow(), Describe(SampleNWInfo()));
}

// A point's Lon and Lat may stand deeper, inside an element that also holds
// text; they are still the first ones inside the point.
TEST_P(RouteCalc, FindsLonAndLatBehindText) {
  const Operation op = GetParam();
  AddDestinations(Destinations::kLocs, 1);
  // The text "at" stands before the coordinates at different depths: inside a Point, inside a Pos
  // that holds only the Lat, and directly in the Pnt. It must neither stop the search nor end up
  // in a value.
  const std::string pnts =
      "<Pnts>"
      "<Pnt><Point>at<Lon>139.5</Lon><Lat>35.5</Lat></Point></Pnt>"
      "<Pnt><Lon>139.6</Lon><Pos>at<Lat>35.6</Lat></Pos></Pnt>"
      "<Pnt>at<Lon>139.7</Lon><Lat>35.7</Lat></Pnt>"
      "</Pnts>";
  server_.Push(CalcReply(op.name, "0", LocsElement({AnswerLoc(0)}) + pnts));
  ASSERT_EQ(op.run(), 0) << ReadLastError();
  EXPECT_EQ(PntsNow(), (std::vector<std::string>{"Lon=139.5 Lat=35.5", "Lon=139.6 Lat=35.6",
                                                 "Lon=139.7 Lat=35.7"}));
}

// The usual point holds Lon, then Lat; every other arrangement gives the
// same fields as the first Lon and Lat in document order.
TEST_P(RouteCalc, ReadsPointsInEveryArrangement) {
  const Operation op = GetParam();
  AddDestinations(Destinations::kLocs, 1);
  // All the arrangements travel in one answer as neighbouring points, so anything left over from
  // reading one would show in the next. A prefix is ignored when names are matched, but case is
  // not: lat is no Lat. Text broken up by markup is joined, 139, . and 5 giving 139.5, and forty
  // digits are cut to the thirty the field keeps.
  const struct {
    const char* name;
    std::string element;
    std::string expected;
  } cases[] = {
      {"usual", "<Pnt><Lon>139.1</Lon><Lat>35.1</Lat></Pnt>", "Lon=139.1 Lat=35.1"},
      {"Lat first", "<Pnt><Lat>35.2</Lat><Lon>139.2</Lon></Pnt>", "Lon=139.2 Lat=35.2"},
      {"prefixed", "<Pnt xmlns:g=\"urn:g\"><g:Lon>139.3</g:Lon><g:Lat>35.3</g:Lat></Pnt>",
       "Lon=139.3 Lat=35.3"},
      {"another child first", "<Pnt><Alt>7</Alt><Lon>139.4</Lon><Lat>35.4</Lat></Pnt>",
       "Lon=139.4 Lat=35.4"},
      {"Lon holding markup", "<Pnt><Lon>139<b>.</b>5</Lon><Lat>35.5</Lat></Pnt>",
       "Lon=139.5 Lat=35.5"},
      {"Lat as CDATA", "<Pnt><Lon>139.6</Lon><Lat><![CDATA[35.6]]></Lat></Pnt>",
       "Lon=139.6 Lat=35.6"},
      {"empty Lon", "<Pnt><Lon/><Lat>35.7</Lat></Pnt>", "Lon= Lat=35.7"},
      {"lower-case lat", "<Pnt><Lon>139.8</Lon><lat>35.8</lat></Pnt>", "Lon=139.8 Lat="},
      {"Japanese", u8"<Pnt><Lon>東経</Lon><Lat>35.9</Lat></Pnt>",
       "Lon=" + Sjis(u8"東経") + " Lat=35.9"},
      {"cut to the field", "<Pnt><Lon>" + std::string(40, '1') + "</Lon><Lat>3</Lat></Pnt>",
       "Lon=" + std::string(30, '1') + " Lat=3"},
      {"nothing", "<Pnt/>", "Lon= Lat="},
  };
  std::string pnts;
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    pnts += c.element;
    expected.push_back(c.expected);
  }
  server_.Push(CalcReply(op.name, "0", LocsElement({AnswerLoc(0)}) + Element("Pnts", pnts)));
  ASSERT_EQ(op.run(), 0) << ReadLastError();
  std::vector<std::string> read = PntsNow();
  // Has to hold before the loop, which uses one index for read, expected and cases.
  ASSERT_EQ(read.size(), expected.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i], expected[i]) << cases[i].name;
  }
}

// Long answers one after another: each call reads its own answer whole,
// whatever the calls before it read.
TEST_P(RouteCalc, SuccessiveLongAnswersReadTheirOwnRecords) {
  const Operation op = GetParam();
  AddDestinations(Destinations::kLocs, 1);
  // Builds the records an answer carries and at the same time the results expected from it. The
  // mark goes into Lon, Lat and Name, so a record left from another answer can be told apart from
  // the right one.
  auto answer = [](int points, int nodes, const std::string& mark) {
    std::vector<Pnt> pnts(points);
    for (int i = 0; i < points; ++i) {
      Put(pnts[i].Lon, mark + "139." + std::to_string(i));
      Put(pnts[i].Lat, mark + "35." + std::to_string(i));
    }
    std::vector<Rn> rns;
    for (int i = 0; i < nodes; ++i) {
      rns.push_back(SampleRn(i + 1));
      Put(rns.back().Name, mark + std::to_string(i));
    }
    return std::make_pair(pnts, rns);
  };
  auto push = [&](const std::pair<std::vector<Pnt>, std::vector<Rn>>& records) {
    server_.Push(CalcReply(op.name, "0",
                           LocsElement({AnswerLoc(0)}) + List("Pnts", "Pnt", records.first) +
                               List("Rns", "Rn", records.second)));
  };

  // The coordinates must fit the thirty bytes a point's field keeps, or they would come back cut.
  // The longest one, large-answer-139.29999, has 22.
  const auto large = answer(30000, 3000, "large-answer-");
  // The same large answer is read twice. The second call must replace the records of the first:
  // appending them would give 60000 points.
  for (int call = 0; call < 2; ++call) {
    SCOPED_TRACE(call);
    push(large);
    ASSERT_EQ(op.run(), 0) << ReadLastError();
    EXPECT_EQ(PntsNow(), Described(large.first));
    EXPECT_EQ(RnsNow(), Described(large.second));
  }

  // A short answer after two long ones must leave exactly 3 points and 2 nodes, with nothing from
  // the 30000 and 3000 read before.
  const auto small = answer(3, 2, "s");
  push(small);
  ASSERT_EQ(op.run(), 0) << ReadLastError();
  EXPECT_EQ(PntsNow(), Described(small.first));
  EXPECT_EQ(RnsNow(), Described(small.second));
  EXPECT_EQ(NVX_RVWS_GetTrdsCount(), 0);
}

TEST_P(RouteCalc, AnswerWithoutLocElementsStillFillsTheResults) {
  const Operation op = GetParam();
  AddDestinations(Destinations::kLocs, 3);
  const std::vector<std::string> locs = LocsNow();
  // The Loc elements are missing but everything else is present. Their absence is no failure: the
  // three locations stay as they were and the other results are filled as usual.
  server_.Push(CalcReply(op.name, "0",
                         List("Pnts", "Pnt", AnswerPnts()) + List("Rns", "Rn", AnswerRns()) +
                             List("Trds", "Trd", AnswerTrds()) + NWInfoElement(SampleNWInfo())));
  ASSERT_EQ(op.run(), 0) << ReadLastError();
  EXPECT_EQ(LocsNow(), locs);
  EXPECT_EQ(PntsNow(), Described(AnswerPnts()));
  EXPECT_EQ(RnsNow(), Described(AnswerRns()));
  EXPECT_EQ(TrdsNow(), Described(AnswerTrds()));
  EXPECT_EQ(NWInfoNow(), Describe(SampleNWInfo()));
}

// The second network description is found after everything else was read:
// the call fails, and what was read stays, the list keeping its length.
TEST_P(RouteCalc, SecondNetworkDescriptionFailsAfterTheRestWasRead) {
  const Operation op = GetParam();
  AddDestinations(Destinations::kLocs, 3);
  const std::string two = NWInfoElement(SampleNWInfo()) + NWInfoElement(SampleNWInfo());
  // Two locations are answered for a list of three, so that the cut would show. After a success
  // the list would have 2 entries.
  server_.Push(CalcReply(op.name, "0", EverythingRecords(2, two)));
  EXPECT_EQ(op.run(), -1);
  EXPECT_EQ(ReadLastError(), FailedError(op));
  // The first two locations are overwritten and the third is still the one added at the start,
  // because the failure came before the list was cut.
  EXPECT_EQ(LocsNow(), Described(std::vector<Loc>{AnswerLoc(0), AnswerLoc(1), SampleLoc(3)}));
  EXPECT_EQ(PntsNow(), Described(AnswerPnts()));
  EXPECT_EQ(RnsNow(), Described(AnswerRns()));
  EXPECT_EQ(TrdsNow(), Described(AnswerTrds()));
}

// ---------------------------------------------------------------------------
// The optimised route takes the service's order of the locations.

class OptimisedRoute : public CalcTest {};

TEST_F(OptimisedRoute, TakesTheOrderOfTheAnswer) {
  AddDestinations(Destinations::kLocs, 3);
  // The answer returns the three locations in the order 3, 1, 2. Nothing is matched by name:
  // position 0 of the list simply receives the first element, and so on.
  std::vector<Loc> answer = {SampleLoc(3), SampleLoc(1), SampleLoc(2)};
  for (std::size_t i = 0; i < answer.size(); ++i) {
    // Time and Dist differ from the samples that were added, so the list can't pass by merely
    // reordering its old records. Position 0 ends up with SampleLoc(3), Time 900 and Dist 9000.
    answer[i].Time = 900 + static_cast<int32_t>(i);
    answer[i].Dist = 9000 + static_cast<int32_t>(i);
  }
  server_.Push(CalcReply("CalcOptRoute", "0", LocsElement(answer)));
  ASSERT_EQ(NVX_RVWS_CalcOptRoute(), 0) << ReadLastError();
  EXPECT_EQ(LocsNow(), Described(answer));
}

// ---------------------------------------------------------------------------
// Every child of a route node and of a toll section is required.

TEST_P(RouteCalc, EveryChildOfARouteNodeOrTollSectionIsRequired) {
  const Operation op = GetParam();
  AddDestinations(Destinations::kLocs, 1);
  const std::string locs = LocsElement({AnswerLoc(0)});
  // Complete toll sections follow the broken route node in the first loop, and complete route
  // nodes come before the broken section in the second. The missing child is thus the only thing
  // wrong with each answer.
  const std::string trds = List("Trds", "Trd", AnswerTrds());
  const std::string rns = List("Rns", "Rn", AnswerRns());
  // The incomplete route node is the second one, after a complete first. A child missing further
  // down the list has to fail the call just as one in the first record would.
  for (const Child& missing : ChildrenOf(SampleRn(2))) {
    SCOPED_TRACE("Rn without " + missing.name);
    server_.Push(CalcReply(
        op.name, "0",
        locs +
            Element("Rns", Record("Rn", ChildrenOf(SampleRn(1))) +
                               Record("Rn", Without(ChildrenOf(SampleRn(2)), missing.name))) +
            trds));
    EXPECT_EQ(op.run(), -1);
    EXPECT_EQ(ReadLastError(), FailedError(op));
  }
  // Here the only section is the incomplete one. One location is enough for both loops, as each
  // answer brings one Loc and the list therefore keeps its length.
  for (const Child& missing : ChildrenOf(SampleTrd(1))) {
    SCOPED_TRACE("Trd without " + missing.name);
    server_.Push(CalcReply(
        op.name, "0",
        locs + rns +
            Element("Trds", Record("Trd", Without(ChildrenOf(SampleTrd(1)), missing.name)))));
    EXPECT_EQ(op.run(), -1);
    EXPECT_EQ(ReadLastError(), FailedError(op));
  }
}

}  // namespace
