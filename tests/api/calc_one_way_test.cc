// One-way calculation, four generations: the parameter record and the
// destination list each sends, the geocoded destinations the first two read
// back, the toll sections per destination of the fourth, and the results
// none of them reads.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "support/calc_responses.h"

namespace {

using namespace kolvarin_test::calc;
using kolvarin_test::Failure;
using kolvarin_test::Field;
using kolvarin_test::LastError;
using kolvarin_test::ReadLastError;
using kolvarin_test::Sjis;

// ---------------------------------------------------------------------------
// Requests.  Both destination lists are filled; each generation sends one.

const std::string kStartGeoPntElement =
    std::string("<StartGeoPnt><SearchString>") + u8"東京都港区&amp;芝" +
    "</SearchString><GeoLevel>6</GeoLevel><AddrCode>13103</AddrCode><Address>" + u8"港区" +
    "</Address><RestAddress>&lt;4-2-8&gt;</RestAddress><ZipCode>105-0011</ZipCode>"
    "<Lon>139.745</Lon><Lat>35.658</Lat><Node>S1</Node></StartGeoPnt>";

// The Node text is code page 932 with a bare ampersand. Its counterpart on the wire is
// kStartPntElement below, so a change to a value here needs the same change there.
StartPnt SampleStartPnt() {
  StartPnt s{};
  Put(s.Lon, "139.7");
  Put(s.Lat, "35.6");
  Put(s.Node, Sjis(u8"節点&"));
  return s;
}

// The start point as the request must show it, in UTF-8 and with the ampersand of the Node
// escaped.
const std::string kStartPntElement =
    std::string("<StartPnt><Lon>139.7</Lon><Lat>35.6</Lat><Node>") + u8"節点&amp;" +
    "</Node></StartPnt>";

// The parameter elements shared by the four generations come in two pieces, because the start
// point and the element holding 4 (NotUseHiway or Transport) stand between them.
const std::string kLead =
    "<Datum>1</Datum><CoordinateFormat>2</CoordinateFormat><CalcKind>3</CalcKind>";
const std::string kLimits =
    "<AreaKind>5</AreaKind><AreaRange>6000</AreaRange><AreaDirection>-2</AreaDirection>";

// The four parameter structs share these member names but are separate types, hence the template.
// The values are those written out in kLead and kLimits. 4 is left out of the series because the
// caller stores it in NotUseHiway or Transport.
template <typename T>
void SetLead(T* p) {
  p->Datum = 1;
  p->CoordinateFormat = 2;
  p->CalcKind = 3;
  p->AreaKind = 5;
  p->AreaRange = 6000;
  p->AreaDirection = -2;
}

// The destinations: a first one with markup in its Tag, a second one with
// Japanese text; figures and Dist filled in, which no request carries.
void AddRequestDestinations() {
  // Escaping shows in the Tag: x&y<z> has to arrive as x&amp;y&lt;z&gt; in kGeoLocsElement.
  GeoLoc g1 = SampleGeoLoc(1);
  Put(g1.Tag, "x&y<z>");
  // The add calls return the length of the list after adding, so 1 and then 2 also prove that the
  // list was empty at the start. A failed ASSERT leaves this helper but not the test that called
  // it.
  ASSERT_EQ(NVX_RVWS_AddGeoLoc(&g1), 1);
  // Value-initialised, so SearchString, AddrCode, RestAddress, ZipCode and Node stay empty and
  // GeoLevel stays 0. The request still has to carry an element for each of them.
  GeoLoc g2{};
  Put(g2.Address, Sjis(u8"千代田区"));
  Put(g2.Lon, "139.75");
  Put(g2.Lat, "35.68");
  // 44, 45 and the 46 of the second location are different numbers, so one that slipped into the
  // request could be traced to its field.
  g2.Dist = 44;
  g2.Toll_L = 45;
  Put(g2.Tag, Sjis(u8"皇居"));
  ASSERT_EQ(NVX_RVWS_AddGeoLoc(&g2), 2);
  Loc l1 = SampleLoc(1);
  ASSERT_EQ(NVX_RVWS_AddLoc(&l1), 1);
  Loc l2{};
  Put(l2.Node, Sjis(u8"目的地"));
  l2.Dist = 46;
  ASSERT_EQ(NVX_RVWS_AddLoc(&l2), 2);
}

// The text expected for the two GeoLoc records of AddRequestDestinations, in the order they were
// added. The first kZeroFigures is wrapped in std::string so that the + before it joins strings;
// the later pieces are appended to a string that already exists.
const std::string kGeoLocsElement =
    "<GeoLocs><GeoLoc><SearchString>search 1</SearchString><GeoLevel>3</GeoLevel>"
    "<AddrCode>13101</AddrCode><Address>Address 1</Address><RestAddress>Rest 1</RestAddress>"
    "<ZipCode>100-1001</ZipCode><Lon>139.31</Lon><Lat>35.31</Lat><Node>G1</Node>" +
    std::string(kZeroFigures) +
    "<Tag>x&amp;y&lt;z&gt;</Tag></GeoLoc>"
    "<GeoLoc><SearchString></SearchString><GeoLevel>0</GeoLevel><AddrCode></AddrCode>"
    "<Address>" +
    u8"千代田区" +
    "</Address><RestAddress></RestAddress><ZipCode></ZipCode><Lon>139.75</Lon>"
    "<Lat>35.68</Lat><Node></Node>" +
    kZeroFigures + "<Tag>" + u8"皇居" + "</Tag></GeoLoc></GeoLocs>";

// The two Loc records of AddRequestDestinations as the third and fourth generation send them. Node
// comes before Lon and Lat here, whereas a GeoLoc has it after them. The second record has only a
// Node, so its Lon, Lat and Tag are sent as empty elements.
const std::string kLocsElement = "<Locs><Loc><Node>N1</Node><Lon>139.101</Lon><Lat>35.201</Lat>" +
                                 std::string(kZeroFigures) + "<Tag>tag-1</Tag></Loc><Loc><Node>" +
                                 u8"目的地" + "</Node><Lon></Lon><Lat></Lat>" + kZeroFigures +
                                 "<Tag></Tag></Loc></Locs>";

// One generation's request: store puts the parameter record into the library and returns the
// setter's result, and body is the text expected from that record and the destination list. As
// store is a plain function pointer, the lambdas assigned to it can't capture anything.
struct OneWayRequestCase {
  const char* operation;
  int (*store)();
  std::string body;
};

// GoogleTest finds this by argument-dependent lookup and prints the operation's name for a failing
// case. Without it the struct would be shown as raw bytes.
void PrintTo(const OneWayRequestCase& c, std::ostream* os) { *os << c.operation; }

// The body of each case has to follow the values its lambda stores. Members that one generation
// has and another lacks get numbers of their own, 7 to 11, so two elements that changed places
// would break the comparison.
std::vector<OneWayRequestCase> OneWayRequestCases() {
  return {
      {"CalcOneWay",
       [] {
         COWParam p{};
         SetLead(&p);
         p.NotUseHiway = 4;
         // SampleStart is the geocoded start point that kStartGeoPntElement spells out, again with
         // code page 932 text on this side and escaped UTF-8 on the other.
         p.StartGeoPnt = SampleStart();
         return NVX_RVWS_SetCOWParam(&p);
       },
       "<COWParam>" + kLead + "<NotUseHiway>4</NotUseHiway>" + kStartGeoPntElement + kLimits +
           "</COWParam>" + kGeoLocsElement},
      {"CalcOneWay2",
       [] {
         COW2Param p{};
         SetLead(&p);
         p.NotUseHiway = 4;
         p.StartGeoPnt = SampleStart();
         p.HighwayOutput = 7;
         p.TollOutput = 8;
         return NVX_RVWS_SetCOW2Param(&p);
       },
       "<COW2Param>" + kLead + "<NotUseHiway>4</NotUseHiway>" + kStartGeoPntElement + kLimits +
           "<HighwayOutput>7</HighwayOutput><TollOutput>8</TollOutput></COW2Param>" +
           kGeoLocsElement},
      {"CalcOneWay3",
       [] {
         COW3Param p{};
         SetLead(&p);
         p.Transport = 4;
         p.StartPnt = SampleStartPnt();
         p.HighwayOutput = 7;
         p.TollOutput = 8;
         return NVX_RVWS_SetCOW3Param(&p);
       },
       "<COW3Param>" + kLead + "<Transport>4</Transport>" + kStartPntElement + kLimits +
           "<HighwayOutput>7</HighwayOutput><TollOutput>8</TollOutput></COW3Param>" + kLocsElement},
      {"CalcOneWay4",
       [] {
         // The fourth record extends the third by PntsOutput, RnsOutput, TrdsOutput and RouteKind,
         // sent in that order after TollOutput. The -2 of RouteKind checks that the sign survives.
         COW4Param p{};
         SetLead(&p);
         p.Transport = 4;
         p.StartPnt = SampleStartPnt();
         p.HighwayOutput = 7;
         p.TollOutput = 8;
         p.PntsOutput = 9;
         p.RnsOutput = 10;
         p.TrdsOutput = 11;
         p.RouteKind = -2;
         return NVX_RVWS_SetCOW4Param(&p);
       },
       "<COW4Param>" + kLead + "<Transport>4</Transport>" + kStartPntElement + kLimits +
           "<HighwayOutput>7</HighwayOutput><TollOutput>8</TollOutput>"
           "<PntsOutput>9</PntsOutput><RnsOutput>10</RnsOutput><TrdsOutput>11</TrdsOutput>"
           "<RouteKind>-2</RouteKind></COW4Param>" +
           kLocsElement},
  };
}

class OneWayCalcRequest : public CalcTest,
                          public ::testing::WithParamInterface<OneWayRequestCase> {};

// The operation's name becomes the last part of the test name, for example
// SendsTheParametersAndItsDestinations/CalcOneWay3. GoogleTest accepts only letters, digits and
// underscores there and wants each name once per suite, so an operation can't be listed twice.
INSTANTIATE_TEST_SUITE_P(Calc, OneWayCalcRequest, ::testing::ValuesIn(OneWayRequestCases()),
                         [](const ::testing::TestParamInfo<OneWayRequestCase>& info) {
                           return std::string(info.param.operation);
                         });

TEST_P(OneWayCalcRequest, SendsTheParametersAndItsDestinations) {
  const OneWayRequestCase c = GetParam();
  ASSERT_EQ(c.store(), 1);
  // Both lists are filled, so comparing the whole body also proves that the list belonging to the
  // other generations was not sent.
  AddRequestDestinations();
  // A reply with code 0 and no records is enough for success. The test is about the request alone.
  server_.Push(CalcReply(c.operation, "0"));
  ASSERT_EQ(FindOperation(c.operation).run(), 0) << ReadLastError();
  // Checked before Body(0) is read: the calculation must have made exactly one request, and
  // neither the setter nor the add calls may have sent any.
  ASSERT_EQ(server_.RequestCount(), 1u);
  EXPECT_EQ(server_.Body(0), ExpectedRequest(c.operation, server_.Url(), c.body));
}

// ---------------------------------------------------------------------------
// Results every generation leaves alone.

class OneWayCalc : public CalcTest, public ::testing::WithParamInterface<Operation> {};

INSTANTIATE_TEST_SUITE_P(Calc, OneWayCalc,
                         ::testing::ValuesIn(Named({"CalcOneWay", "CalcOneWay2", "CalcOneWay3",
                                                    "CalcOneWay4"})),
                         OperationName);

TEST_P(OneWayCalc, ReadsNoPointsRouteNodesOrTollSections) {
  const Operation op = GetParam();
  AddDestinations(Destinations::kLocs, 2);
  AddDestinations(Destinations::kGeoLocs, 2);
  // The route calculation runs first to fill the points, route nodes and toll sections. Otherwise
  // the zero counts below would also hold if the one-way call simply left old results standing.
  server_.Push(CalcReply("CalcRoute", "0", EverythingRecords(2)));
  ASSERT_EQ(NVX_RVWS_CalcRoute(), 0) << ReadLastError();
  ASSERT_GT(NVX_RVWS_GetPntsCount(), 0);

  // The one-way answer carries the same full set of records again. A count of 0 afterwards
  // therefore means two things: the results of the route were cleared, and the records of this
  // answer were not taken over.
  server_.Push(CalcReply(op.name, "0", EverythingRecords(2)));
  ASSERT_EQ(op.run(), 0) << ReadLastError();
  EXPECT_EQ(NVX_RVWS_GetPntsCount(), 0);
  EXPECT_EQ(NVX_RVWS_GetRnsCount(), 0);
  EXPECT_EQ(NVX_RVWS_GetTrdsCount(), 0);
  // The network description is the part of this answer that is read, which also shows that the
  // answer was processed and not skipped as a whole.
  EXPECT_EQ(NWInfoNow(), Describe(SampleNWInfo()));
}

// ---------------------------------------------------------------------------
// The first two generations read GeoLoc elements in place.

class OneWayCalcGeoLocs : public CalcTest, public ::testing::WithParamInterface<Operation> {
 protected:
  // Adds a Loc element and a network description to whatever GeoLocs text the test supplies, then
  // returns the operation's own result, 0 or -1. The Loc element is there to be ignored by these
  // two generations.
  int RunWith(const std::string& geo_locs_element) {
    server_.Push(
        CalcReply(GetParam().name, "0",
                  geo_locs_element + LocsElement({AnswerLoc(0)}) + NWInfoElement(SampleNWInfo())));
    return GetParam().run();
  }
};

INSTANTIATE_TEST_SUITE_P(Calc, OneWayCalcGeoLocs,
                         ::testing::ValuesIn(Named({"CalcOneWay", "CalcOneWay2"})), OperationName);

TEST_P(OneWayCalcGeoLocs, OverwritesEachDestinationInPlace) {
  AddDestinations(Destinations::kGeoLocs, 2);
  AddDestinations(Destinations::kLocs, 1);
  // The location list is recorded before the call. RunWith answers with a Loc as well, and that
  // one must not overwrite the location added here.
  const std::vector<std::string> locs = LocsNow();

  // second is the record expected in the list and children is the same record as the answer
  // carries it. Address and Tag are changed on both sides: escaped UTF-8 in children, plain code
  // page 932 in second.
  GeoLoc second = AnswerGeoLoc(1);
  Children children = With(GeoLocChildren(second), "Address", u8"港区&amp;&lt;");
  children = With(children, "Tag", u8"東京タワー");
  Put(second.Address, Sjis(u8"港区&<"));
  Put(second.Tag, Sjis(u8"東京タワー"));
  ASSERT_EQ(RunWith(Element("GeoLocs", Record("GeoLoc", GeoLocChildren(AnswerGeoLoc(0))) +
                                           Record("GeoLoc", children))),
            0)
      << ReadLastError();
  EXPECT_EQ(GeoLocsNow(), Described(std::vector<GeoLoc>{AnswerGeoLoc(0), second}));
  EXPECT_EQ(LocsNow(), locs);
  EXPECT_EQ(NWInfoNow(), Describe(SampleNWInfo()));
}

TEST_P(OneWayCalcGeoLocs, FewerElementsShortenTheList) {
  AddDestinations(Destinations::kGeoLocs, 3);
  ASSERT_EQ(RunWith(GeoLocsElement({AnswerGeoLoc(0)})), 0) << ReadLastError();
  // Three destinations and one answered element: the first is overwritten, the other two are
  // dropped, and the count falls from 3 to 1.
  EXPECT_EQ(NVX_RVWS_GetGeoLocsCount(), 1);
  EXPECT_EQ(GeoLocsNow(), Described(std::vector<GeoLoc>{AnswerGeoLoc(0)}));
}

TEST_P(OneWayCalcGeoLocs, IgnoresElementsBeyondTheList) {
  AddDestinations(Destinations::kGeoLocs, 1);
  // One destination and three answered elements: the first element is read into it and the other
  // two add nothing, so an answer can't make the list grow.
  ASSERT_EQ(RunWith(GeoLocsElement({AnswerGeoLoc(0), AnswerGeoLoc(1), AnswerGeoLoc(2)})), 0)
      << ReadLastError();
  EXPECT_EQ(GeoLocsNow(), Described(std::vector<GeoLoc>{AnswerGeoLoc(0)}));
}

TEST_P(OneWayCalcGeoLocs, AnswerWithoutGeoLocElementsKeepsTheList) {
  AddDestinations(Destinations::kGeoLocs, 2);
  const std::vector<std::string> geo_locs = GeoLocsNow();
  // The answer still holds a Loc and the network description but no GeoLoc at all. That case is
  // kept apart from a short answer: the list is not cut to 0 but stays as it was.
  ASSERT_EQ(RunWith(""), 0) << ReadLastError();
  EXPECT_EQ(GeoLocsNow(), geo_locs);
  EXPECT_EQ(NWInfoNow(), Describe(SampleNWInfo()));
}

TEST_P(OneWayCalcGeoLocs, UnreadableElementKeepsTheCount) {
  AddDestinations(Destinations::kGeoLocs, 3);
  // The second element lacks its ZipCode. By then the first destination has been overwritten, but
  // the cut to the number of elements has not happened, so the list still has 3 entries and the
  // third is untouched.
  const std::string element =
      Element("GeoLocs", Record("GeoLoc", GeoLocChildren(AnswerGeoLoc(0))) +
                             Record("GeoLoc", Without(GeoLocChildren(AnswerGeoLoc(1)), "ZipCode")));
  EXPECT_EQ(RunWith(element), -1);
  EXPECT_EQ(ReadLastError(), FailedError(GetParam()));
  // An ASSERT, because now[0] and now[2] below are read without a further check of the size.
  ASSERT_EQ(NVX_RVWS_GetGeoLocsCount(), 3);
  const std::vector<std::string> now = GeoLocsNow();
  EXPECT_EQ(now[0], Describe(AnswerGeoLoc(0)));
  EXPECT_EQ(now[2], Describe(SampleGeoLoc(3)));
}

TEST_P(OneWayCalcGeoLocs, EveryChildIsRequired) {
  // One destination serves the whole loop, since a failed reading keeps the count at 1. It has to
  // be there: with an empty list the element would lie beyond the list and be ignored.
  AddDestinations(Destinations::kGeoLocs, 1);
  for (const Child& missing : GeoLocChildren(AnswerGeoLoc(0))) {
    SCOPED_TRACE("without " + missing.name);
    EXPECT_EQ(RunWith(Element("GeoLocs", Record("GeoLoc", Without(GeoLocChildren(AnswerGeoLoc(0)),
                                                                  missing.name)))),
              -1);
    EXPECT_EQ(ReadLastError(), FailedError(GetParam()));
  }
}

// A text field of width W keeps at most W-2 bytes of its element, never half
// of a double-byte character.
struct TextCut {
  // Shown by SCOPED_TRACE when a case fails. It equals field.name except for the double-byte case,
  // which uses Address a second time.
  std::string name;
  Field field;
  std::string text;      // the element's text, UTF-8
  std::string expected;  // the field, code page 932
};

// Counts through 0 to 9 again and again, so Digits(12) is 012345678901. A shorter result is always
// the beginning of a longer one, which is what lets LongText state the cut text as a second call.
std::string Digits(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += static_cast<char>('0' + i % 10);
  return out;
}

// A text one byte longer than the field keeps (W-1), cut to W-2.
TextCut LongText(Field field) {
  // For a field of width 32 this sends 31 digits and expects the first 30. The text is one byte
  // too long, so a limit of W-1 would already fail.
  return {field.name, field, Digits(field.width - 1), Digits(field.width - 2)};
}

// The order of this list matters: fields[2] has to stay Address, because the double-byte case
// below is worked out for that field's width.
std::vector<TextCut> TextCuts() {
  static const std::vector<Field> fields = {
      KOLVARIN_TEST_FIELD(kText, GeoLoc, SearchString),
      KOLVARIN_TEST_FIELD(kText, GeoLoc, AddrCode),
      KOLVARIN_TEST_FIELD(kText, GeoLoc, Address),
      KOLVARIN_TEST_FIELD(kText, GeoLoc, RestAddress),
      KOLVARIN_TEST_FIELD(kText, GeoLoc, ZipCode),
      KOLVARIN_TEST_FIELD(kText, GeoLoc, Node),
      KOLVARIN_TEST_FIELD(kText, GeoLoc, Lon),
      KOLVARIN_TEST_FIELD(kText, GeoLoc, Lat),
      KOLVARIN_TEST_FIELD(kText, GeoLoc, Tag),
  };
  std::vector<TextCut> out;
  for (const Field& f : fields) out.push_back(LongText(f));
  // 'a' and twenty double-byte characters: 41 bytes; 38 would end inside the
  // nineteenth character.
  std::string kanji;
  // The leading 'a' shifts the double-byte characters to odd lengths. Without it 38 bytes would
  // hold exactly nineteen characters and the cut would never fall inside one.
  for (int i = 0; i < 20; ++i) kanji += u8"駅";
  std::string kept;
  for (int i = 0; i < 18; ++i) kept += u8"駅";
  // Address keeps at most 38 bytes. 'a' and eighteen characters make 1 + 2 * 18 = 37, and a
  // nineteenth would need 39, so 37 bytes remain. The limit counts code page 932 bytes, not the
  // three bytes each character takes in the UTF-8 answer.
  out.push_back({"AddressDoubleByte", fields[2], "a" + kanji, Sjis("a" + kept)});
  return out;
}

class OneWayCalcText : public CalcTest {};

TEST_F(OneWayCalcText, KeepsWidthLessTwoBytes) {
  for (const TextCut& c : TextCuts()) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh destination, as the call before has overwritten the previous
    // one.
    ASSERT_EQ(NVX_RVWS_ClearGeoLocs(), 1);
    AddDestinations(Destinations::kGeoLocs, 1);
    server_.Push(CalcReply("CalcOneWay", "0",
                           Element("GeoLocs", Record("GeoLoc", With(GeoLocChildren(AnswerGeoLoc(0)),
                                                                    c.field.name, c.text)))));
    ASSERT_EQ(NVX_RVWS_CalcOneWay(), 0) << ReadLastError();
    GeoLoc expected = AnswerGeoLoc(0);
    // The field under test is known only at run time, so it is reached by its byte offset in the
    // record. The whole width is zeroed first: this removes the sample's own text and leaves the
    // zero bytes that end the new one.
    char* field = reinterpret_cast<char*>(&expected) + c.field.offset;
    std::memset(field, 0, c.field.width);
    std::memcpy(field, c.expected.data(), c.expected.size());
    EXPECT_EQ(GeoLocsNow(), Described(std::vector<GeoLoc>{expected}));
  }
}

// ---------------------------------------------------------------------------
// The fourth generation's toll sections per destination.

class OneWayCalc4 : public CalcTest {
 protected:
  // Three destinations: two sections, none, one.
  void RunWithSections() {
    AddDestinations(Destinations::kLocs, 3);
    // The outer and inner elements are both called TrdList, with one inner list per destination,
    // matched by position. The empty Trds in the middle holds the place of destination 1; without
    // it SampleTrd(3) would move up from destination 2.
    const std::string trd_list =
        "<TrdList>"
        "<TrdList>" +
        List("Trds", "Trd", std::vector<Trd>{SampleTrd(1), SampleTrd(2)}) +
        "</TrdList>"
        "<TrdList><Trds/></TrdList>"
        "<TrdList>" +
        List("Trds", "Trd", std::vector<Trd>{SampleTrd(3)}) +
        "</TrdList>"
        "</TrdList>";
    // All three locations are answered, because a shorter Locs element would cut the list.
    server_.Push(CalcReply("CalcOneWay4", "0",
                           LocsElement({AnswerLoc(0), AnswerLoc(1), AnswerLoc(2)}) + trd_list +
                               NWInfoElement(SampleNWInfo())));
    ASSERT_EQ(NVX_RVWS_CalcOneWay4(), 0) << ReadLastError();
  }

  // Turns a lookup into text, so the tests can compare a missing section and a present one in the
  // same way. A result other than 1 from the getter counts as missing.
  static std::string Section(int destination, int section) {
    Trd t{};
    if (NVX_RVWS_GetCOW4Trd(&t, destination, section) != 1) return "none";
    return Describe(t);
  }
};

TEST_F(OneWayCalc4, ReadsTheSectionsOfEachDestination) {
  RunWithSections();
  // A known error is stored first and compared after the lookups. Neither a hit nor a miss, not
  // even with an index out of range, may replace the last error.
  const LastError sentinel = SetSentinelError();
  EXPECT_EQ(Section(0, 0), Describe(SampleTrd(1)));
  EXPECT_EQ(Section(0, 1), Describe(SampleTrd(2)));
  // Both indexes count from 0. Destination 0 has the sections 0 and 1, so 2 is the first one past
  // its end; destination 3 is the first past the list.
  EXPECT_EQ(Section(0, 2), "none");
  EXPECT_EQ(Section(1, 0), "none");
  EXPECT_EQ(Section(2, 0), Describe(SampleTrd(3)));
  EXPECT_EQ(Section(2, 1), "none");
  EXPECT_EQ(Section(3, 0), "none");
  EXPECT_EQ(Section(-1, 0), "none");
  EXPECT_EQ(Section(0, -1), "none");
  // With a null record the getter only tells whether the section exists: 1 for the second section
  // of destination 0, 0 for destination 1, which has none.
  EXPECT_EQ(NVX_RVWS_GetCOW4Trd(nullptr, 0, 1), 1);
  EXPECT_EQ(NVX_RVWS_GetCOW4Trd(nullptr, 1, 0), 0);
  EXPECT_EQ(ReadLastError(), sentinel);
  EXPECT_EQ(LocsNow(), Described(std::vector<Loc>{AnswerLoc(0), AnswerLoc(1), AnswerLoc(2)}));
  // The sections per destination are held apart from the toll sections of a route, whose count
  // stays 0 although three sections were read.
  EXPECT_EQ(NVX_RVWS_GetTrdsCount(), 0);
}

TEST_F(OneWayCalc4, FailedExchangeLeavesNoSection) {
  RunWithSections();
  // The next call can't reach a server. The sections of the successful call before it must be gone
  // nevertheless, so that a failed calculation doesn't leave old results to be taken for new ones.
  UseClosedPort();
  EXPECT_EQ(NVX_RVWS_CalcOneWay4(), -1);
  const LastError failure = ReadLastError();
  EXPECT_EQ(failure.code, 5010);
  // The six places include the three that were filled, (0,0), (0,1) and (2,0).
  for (int destination = 0; destination < 3; ++destination) {
    for (int section = 0; section < 2; ++section) {
      EXPECT_EQ(NVX_RVWS_GetCOW4Trd(nullptr, destination, section), 0)
          << destination << "/" << section;
    }
  }
  EXPECT_EQ(ReadLastError(), failure);
}

// The third generation reads no toll sections, and clears those of the
// fourth.
TEST_F(OneWayCalc4, ThirdGenerationLeavesNoSection) {
  RunWithSections();
  // Makes sure there is something to clear; otherwise the zeros below would prove nothing.
  ASSERT_EQ(Section(0, 0), Describe(SampleTrd(1)));
  server_.Push(CalcReply("CalcOneWay3", "0", EverythingRecords(3)));
  ASSERT_EQ(NVX_RVWS_CalcOneWay3(), 0) << ReadLastError();
  EXPECT_EQ(NVX_RVWS_GetCOW4Trd(nullptr, 0, 0), 0);
  EXPECT_EQ(NVX_RVWS_GetCOW4Trd(nullptr, 2, 0), 0);
}

TEST_F(OneWayCalc4, SectionWithoutAChildFails) {
  AddDestinations(Destinations::kLocs, 1);
  // A single section without its Dist, nested as deep as in a normal answer. The fault lies three
  // levels below the outer list and still fails the whole call.
  server_.Push(CalcReply(
      "CalcOneWay4", "0",
      LocsElement({AnswerLoc(0)}) +
          Element("TrdList",
                  Element("TrdList", Element("Trds", Record("Trd", Without(ChildrenOf(SampleTrd(1)),
                                                                           "Dist")))))));
  EXPECT_EQ(NVX_RVWS_CalcOneWay4(), -1);
  EXPECT_EQ(ReadLastError(), Failure(4131, u8"CalcOneWay4に失敗しました"));
}

}  // namespace
