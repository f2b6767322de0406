// Area calculation, three generations: the parameter record each sends, the
// polygon points it reads (Lon and Lat children required), the lists it
// leaves alone, and the echoed parameter record of the second and third
// generation, whose PolygonDetail replaces the stored one.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/calc_responses.h"

namespace {

using namespace kolvarin_test::calc;
using kolvarin_test::Bytes;
using kolvarin_test::ReadLastError;
using kolvarin_test::Sjis;

std::vector<Operation> AreaOperations() { return Named({"CalcArea", "CalcArea2", "CalcArea3"}); }

// ---------------------------------------------------------------------------
// Requests.

class AreaCalcRequest : public CalcTest {};

// No Set function is called first, so the request shows the record's initial state: numbers go out
// as 0 and texts as empty elements, none left out. No destination is added either, and the
// calculation still sends.
TEST_F(AreaCalcRequest, FreshLibrarySendsAnAllZeroRecord) {
  server_.Push(CalcReply("CalcArea", "0"));
  ASSERT_EQ(NVX_RVWS_CalcArea(), 0) << ReadLastError();
  ASSERT_EQ(server_.RequestCount(), 1u);
  const std::string body =
      "<CAParam><Datum>0</Datum><CoordinateFormat>0</CoordinateFormat>"
      "<CalcKind>0</CalcKind><NotUseHiway>0</NotUseHiway><PolygonKind>0</PolygonKind>"
      "<StartGeoPnt><SearchString></SearchString><GeoLevel>0</GeoLevel>"
      "<AddrCode></AddrCode><Address></Address><RestAddress></RestAddress>"
      "<ZipCode></ZipCode><Lon></Lon><Lat></Lat><NodeCode></NodeCode></StartGeoPnt>"
      "<AreaKind>0</AreaKind><AreaRange>0</AreaRange><PolygonLevel>0</PolygonLevel>"
      "<DonutPolygonLevel>0</DonutPolygonLevel><AreaDirection>0</AreaDirection></CAParam>";
  // The whole body is compared, so the order of the elements counts and an additional element
  // would fail the test.
  EXPECT_EQ(server_.Body(0), ExpectedRequest("CalcArea", server_.Url(), body));
}

// The start point of SampleStart() as the request must show it, with the ampersand and the angle
// brackets escaped. The two have to be changed together, because the bodies are compared exactly.
const std::string kSampleStartElement =
    std::string("<StartGeoPnt><SearchString>") + u8"東京都港区&amp;芝" +
    "</SearchString><GeoLevel>6</GeoLevel><AddrCode>13103</AddrCode><Address>" + u8"港区" +
    "</Address><RestAddress>&lt;4-2-8&gt;</RestAddress><ZipCode>105-0011</ZipCode>"
    "<Lon>139.745</Lon><Lat>35.658</Lat><NodeCode>S1</NodeCode></StartGeoPnt>";

// The five elements that follow the start point in all three generations, holding the values
// SetLead stores. The -2 checks that a sign survives.
const std::string kSampleLimits =
    "<AreaKind>7</AreaKind><AreaRange>8000</AreaRange><PolygonLevel>9</PolygonLevel>"
    "<DonutPolygonLevel>10</DonutPolygonLevel><AreaDirection>-2</AreaDirection>";

// Sets the fields that the three parameter records name alike. The value 4 is left out on purpose:
// callers give it to NotUseHiway or Transport, whichever the record has, so that the leading
// numbers run 1 to 5 in element order. The numbers all differ, so two swapped fields show up in
// the body.
template <typename T>
void SetLead(T* p) {
  p->Datum = 1;
  p->CoordinateFormat = 2;
  p->CalcKind = 3;
  p->PolygonKind = 5;
  p->AreaKind = 7;
  p->AreaRange = 8000;
  p->PolygonLevel = 9;
  p->DonutPolygonLevel = 10;
  p->AreaDirection = -2;
}

// One request test per generation. The store function is called in the test body, after the
// fixture's SetUp, and not when the list of cases is built.
struct AreaRequestCase {
  const char* operation;
  int (*store)();  // sets the parameter record; returns the Set function's result
  std::string body;
};

// GoogleTest finds this overload when it prints a parameter, and shows the operation's name in
// place of the struct's contents.
void PrintTo(const AreaRequestCase& c, std::ostream* os) { *os << c.operation; }

std::vector<AreaRequestCase> AreaRequestCases() {
  return {
      {"CalcArea",
       [] {
         CAParam p{};
         SetLead(&p);
         p.NotUseHiway = 4;
         p.StartGeoPnt = SampleStart();
         return NVX_RVWS_SetCAParam(&p);
       },
       "<CAParam><Datum>1</Datum><CoordinateFormat>2</CoordinateFormat><CalcKind>3</CalcKind>"
       "<NotUseHiway>4</NotUseHiway><PolygonKind>5</PolygonKind>" +
           kSampleStartElement + kSampleLimits + "</CAParam>"},
      {"CalcArea2",
       [] {
         CA2Param p{};
         SetLead(&p);
         p.NotUseHiway = 4;
         p.StartGeoPnt = SampleStart();
         // The second generation sends the first one's elements plus this one, placed last.
         p.PolygonDetail = 11;
         return NVX_RVWS_SetCA2Param(&p);
       },
       "<CA2Param><Datum>1</Datum><CoordinateFormat>2</CoordinateFormat><CalcKind>3</CalcKind>"
       "<NotUseHiway>4</NotUseHiway><PolygonKind>5</PolygonKind>" +
           kSampleStartElement + kSampleLimits + "<PolygonDetail>11</PolygonDetail></CA2Param>"},
      {"CalcArea3",
       [] {
         // The third generation has Transport where the others have NotUseHiway, and its start
         // point is just Lon, Lat and Node.
         CA3Param p{};
         SetLead(&p);
         p.Transport = 4;
         Put(p.StartPnt.Lon, "139.745");
         Put(p.StartPnt.Lat, "35.658");
         // The node name goes through Sjis before it is stored, while the request must hold it as
         // UTF-8 with the angle brackets escaped. The case thus covers both conversion and
         // escaping.
         Put(p.StartPnt.Node, Sjis(u8"節点<1>"));
         p.PolygonDetail = 11;
         return NVX_RVWS_SetCA3Param(&p);
       },
       std::string("<CA3Param><Datum>1</Datum><CoordinateFormat>2</CoordinateFormat>"
                   "<CalcKind>3</CalcKind><Transport>4</Transport><PolygonKind>5</PolygonKind>"
                   "<StartPnt><Lon>139.745</Lon><Lat>35.658</Lat><Node>") +
           u8"節点&lt;1&gt;" + "</Node></StartPnt>" + kSampleLimits +
           "<PolygonDetail>11</PolygonDetail></CA3Param>"},
  };
}

class AreaCalcRequestBody : public CalcTest,
                            public ::testing::WithParamInterface<AreaRequestCase> {};

INSTANTIATE_TEST_SUITE_P(Calc, AreaCalcRequestBody, ::testing::ValuesIn(AreaRequestCases()),
                         [](const ::testing::TestParamInfo<AreaRequestCase>& info) {
                           // GoogleTest accepts letters, digits and underscores in these names and
                           // requires them to be unique, which the operation names satisfy.
                           return std::string(info.param.operation);
                         });

// The destination lists are filled and not sent.
TEST_P(AreaCalcRequestBody, SendsTheParameterRecordAlone) {
  const AreaRequestCase c = GetParam();
  // The Set functions report success with 1, whereas the calculations return 0.
  ASSERT_EQ(c.store(), 1);
  // One entry in each list: if either were sent, the exact comparison of the body would fail.
  AddDestinations(Destinations::kLocs, 1);
  AddDestinations(Destinations::kGeoLocs, 1);
  server_.Push(CalcReply(c.operation, "0"));
  ASSERT_EQ(FindOperation(c.operation).run(), 0) << ReadLastError();
  ASSERT_EQ(server_.RequestCount(), 1u);
  EXPECT_EQ(server_.Body(0), ExpectedRequest(c.operation, server_.Url(), c.body));
}

// ---------------------------------------------------------------------------
// Results.

class AreaCalc : public CalcTest, public ::testing::WithParamInterface<Operation> {};

INSTANTIATE_TEST_SUITE_P(Calc, AreaCalc, ::testing::ValuesIn(AreaOperations()), OperationName);

// After a route filled them, an area leaves the locations as they are (its
// answer's Loc element would cut the list to one) and route nodes and toll
// sections empty.
TEST_P(AreaCalc, ReadsPointsAndNetworkAndLeavesTheLocations) {
  const Operation op = GetParam();
  AddDestinations(Destinations::kLocs, 2);
  server_.Push(CalcReply("CalcRoute", "0", EverythingRecords(2)));
  ASSERT_EQ(NVX_RVWS_CalcRoute(), 0) << ReadLastError();
  // Makes sure that there are route nodes to lose. Otherwise the count of 0 after the area
  // calculation would prove nothing.
  ASSERT_EQ(NVX_RVWS_GetRnsCount(), 2);
  // Taken after the route, so it holds the locations as the route's answer left them.
  const std::vector<std::string> locs = LocsNow();

  server_.Push(CalcReply(op.name, "0", LocsElement({SampleLoc(91)}) + EverythingRecords(0)));
  ASSERT_EQ(op.run(), 0) << ReadLastError();
  EXPECT_EQ(NVX_RVWS_GetLocsCount(), 2);
  EXPECT_EQ(LocsNow(), locs);
  EXPECT_EQ(PntsNow(), Described(AnswerPnts()));
  EXPECT_EQ(NVX_RVWS_GetRnsCount(), 0);
  EXPECT_EQ(NVX_RVWS_GetTrdsCount(), 0);
  EXPECT_EQ(NWInfoNow(), Describe(SampleNWInfo()));
}

// One coordinate lies well over the limit and the other a single byte over it: the 31-byte
// latitude loses just its final 8. The size checks keep the literals honest if someone edits them.
TEST_P(AreaCalc, KeepsThirtyBytesOfACoordinate) {
  const Operation op = GetParam();
  const std::string lon = "139.123456789012345678901234567890123456";  // 40 bytes
  const std::string lat = "35.1234567890123456789012345678";           // 31 bytes
  ASSERT_EQ(lon.size(), 40u);
  ASSERT_EQ(lat.size(), 31u);
  // The answer has no network description at all, and the calculation still succeeds. What fails
  // is an incomplete or a repeated one.
  server_.Push(
      CalcReply(op.name, "0", Element("Pnts", Record("Pnt", {{"Lon", lon}, {"Lat", lat}}))));
  ASSERT_EQ(op.run(), 0) << ReadLastError();
  EXPECT_EQ(PntsNow(),
            std::vector<std::string>{"Lon=" + lon.substr(0, 30) + " Lat=" + lat.substr(0, 30)});
}

// A point needs Lon and Lat as its own children.
struct BadPoint {
  const char* name;
  const char* element;
};

// The nested case holds both values, one level too deep, so a reader that searched all descendants
// would wrongly accept it.
const BadPoint kBadPoints[] = {
    {"NoLon", "<Pnt><Lat>35.1</Lat></Pnt>"},
    {"NoLat", "<Pnt><Lon>139.1</Lon></Pnt>"},
    {"Nested", "<Pnt><Point><Lon>139.1</Lon><Lat>35.1</Lat></Point></Pnt>"},
};

TEST_P(AreaCalc, PointsNeedLonAndLatChildren) {
  const Operation op = GetParam();
  for (const BadPoint& bad : kBadPoints) {
    SCOPED_TRACE(bad.name);
    // A good point comes first and a complete network description follows, which leaves the bad
    // point as the sole reason to fail.
    server_.Push(CalcReply(op.name, "0",
                           "<Pnts><Pnt><Lon>139.0</Lon><Lat>35.0</Lat></Pnt>" +
                               std::string(bad.element) + "</Pnts>" +
                               NWInfoElement(SampleNWInfo())));
    // The error text is the same on each pass, so an earlier pass could have left it. The return
    // value is what proves that this pass failed.
    EXPECT_EQ(op.run(), -1);
    EXPECT_EQ(ReadLastError(), FailedError(op));
  }
}

// ---------------------------------------------------------------------------
// The echoed parameter record of the second and third generation.

CA2Param MakeCA2(int detail) {
  // Everything but PolygonDetail is fixed, so the images of two calls differ in that field alone.
  // The record starts zeroed because it is compared as raw bytes, including those behind the end
  // of a text.
  CA2Param p{};
  SetLead(&p);
  p.NotUseHiway = 4;
  p.StartGeoPnt = SampleStart();
  p.PolygonDetail = detail;
  return p;
}

// The same for the third generation, with its own Transport and start point fields.
CA3Param MakeCA3(int detail) {
  CA3Param p{};
  SetLead(&p);
  p.Transport = 4;
  Put(p.StartPnt.Lon, "139.745");
  Put(p.StartPnt.Lat, "35.658");
  Put(p.StartPnt.Node, "S3");
  p.PolygonDetail = detail;
  return p;
}

// Reads the record back from the library as raw bytes. EXPECT is used because GoogleTest's ASSERT
// macros need a function returning void.
std::string StoredCA2() {
  CA2Param p{};
  EXPECT_EQ(NVX_RVWS_GetCA2Param(&p), 1);
  return Bytes(p);
}

std::string StoredCA3() {
  CA3Param p{};
  EXPECT_EQ(NVX_RVWS_GetCA3Param(&p), 1);
  return Bytes(p);
}

// Holds what the echo tests need for one generation, so that a single test body serves both. The
// two other_ functions show that a calculation leaves the neighbouring record alone.
struct Echo {
  const char* operation;
  const char* element;
  Children (*children)(int detail);
  std::string (*image)(int detail);  // the record with PolygonDetail detail
  std::string (*stored)();
  std::string (*other_stored)();  // the other generation's record
  std::string (*other_image)(int detail);
};

void PrintTo(const Echo& e, std::ostream* os) { *os << e.operation; }

// The rows mirror each other: what is the stored record in one is the other record in the next.
const Echo kEchoes[] = {
    {"CalcArea2", "CA2Param", CA2EchoChildren, [](int d) { return Bytes(MakeCA2(d)); }, StoredCA2,
     StoredCA3, [](int d) { return Bytes(MakeCA3(d)); }},
    {"CalcArea3", "CA3Param", CA3EchoChildren, [](int d) { return Bytes(MakeCA3(d)); }, StoredCA3,
     StoredCA2, [](int d) { return Bytes(MakeCA2(d)); }},
};

class AreaCalcEcho : public CalcTest, public ::testing::WithParamInterface<Echo> {
 protected:
  // GoogleTest calls just this override, so the base SetUp has to be called by hand, and before
  // the library is used. Both records start with a detail of 1, the value that the tests expect
  // wherever no echo was taken over.
  void SetUp() override {
    CalcTest::SetUp();
    CA2Param ca2 = MakeCA2(1);
    ASSERT_EQ(NVX_RVWS_SetCA2Param(&ca2), 1);
    CA3Param ca3 = MakeCA3(1);
    ASSERT_EQ(NVX_RVWS_SetCA3Param(&ca3), 1);
  }

  // Queues an answer with the given echoes ahead of the points and the network description, then
  // runs the operation. Calling it again in the same test queues a new answer.
  int RunWith(const std::string& echoes) {
    server_.Push(
        CalcReply(GetParam().operation, "0",
                  echoes + List("Pnts", "Pnt", AnswerPnts()) + NWInfoElement(SampleNWInfo())));
    return FindOperation(GetParam().operation).run();
  }
};

INSTANTIATE_TEST_SUITE_P(Calc, AreaCalcEcho, ::testing::ValuesIn(kEchoes),
                         [](const ::testing::TestParamInfo<Echo>& info) {
                           return std::string(info.param.operation);
                         });

// Only the PolygonDetail is taken; the echo's other values differ from the
// stored ones and are not.  The other generation's echo is not read.
TEST_P(AreaCalcEcho, OneEchoReplacesOnlyThePolygonDetail) {
  const Echo e = GetParam();
  ASSERT_EQ(RunWith(Record("CA2Param", CA2EchoChildren()) + Record("CA3Param", CA3EchoChildren())),
            0)
      << ReadLastError();
  // The byte comparison covers the whole record: the new detail is there, and the other fields are
  // still those SetUp stored.
  EXPECT_EQ(e.stored(), e.image(kEchoedDetail));
  EXPECT_EQ(e.other_stored(), e.other_image(1));
  EXPECT_EQ(PntsNow(), Described(AnswerPnts()));
  EXPECT_EQ(NWInfoNow(), Describe(SampleNWInfo()));
}

// A missing echo is no failure, unlike an incomplete or a repeated one. The detail stays at the 1
// from SetUp.
TEST_P(AreaCalcEcho, NoEchoKeepsThePolygonDetail) {
  const Echo e = GetParam();
  ASSERT_EQ(RunWith(""), 0) << ReadLastError();
  EXPECT_EQ(e.stored(), e.image(1));
  EXPECT_EQ(PntsNow(), Described(AnswerPnts()));
  EXPECT_EQ(NWInfoNow(), Describe(SampleNWInfo()));
}

TEST_P(AreaCalcEcho, TwoEchoesFailBeforeThePoints) {
  const Echo e = GetParam();
  // Either echo would be acceptable alone. Two make the calculation fail, instead of the first or
  // the last one winning.
  EXPECT_EQ(RunWith(Record(e.element, e.children(4)) + Record(e.element, e.children(5))), -1);
  EXPECT_EQ(ReadLastError(), FailedError(FindOperation(e.operation)));
  // The answer did contain points, so a count of 0 shows that none of them were kept.
  EXPECT_EQ(NVX_RVWS_GetPntsCount(), 0);
}

TEST_P(AreaCalcEcho, EveryChildOfTheEchoIsRequired) {
  const Echo e = GetParam();
  const Children children = e.children(kEchoedDetail);
  // Eleven shared or renamed fields and PolygonDetail make 12 in both generations. If the helper
  // lost a child, the loop below would quietly test one case fewer.
  ASSERT_EQ(children.size(), 12u);
  for (const Child& missing : children) {
    SCOPED_TRACE("without " + missing.name);
    // Children whose values are not taken over are required too: leaving out Datum fails just as
    // leaving out PolygonDetail does.
    EXPECT_EQ(RunWith(Record(e.element, Without(children, missing.name))), -1);
    EXPECT_EQ(ReadLastError(), FailedError(FindOperation(e.operation)));
  }
}

}  // namespace
