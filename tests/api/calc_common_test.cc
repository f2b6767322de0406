// What the ten calculating operations share: where they send, how they
// judge the service's result, how they fail (empty list, no exchange,
// unreadable answer), the network description they read and the results
// they clear.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "support/calc_responses.h"

namespace {

using namespace kolvarin_test::calc;
using kolvarin_test::Failure;
using kolvarin_test::LastError;
using kolvarin_test::ReadLastError;
using kolvarin_test::Reply;
using kolvarin_test::SoapReply;

// Everything a calculation may leave behind, as text.
struct State {
  std::vector<std::string> locs;
  std::vector<std::string> geo_locs;
  std::vector<std::string> pnts;
  std::vector<std::string> rns;
  std::vector<std::string> trds;
  int first_section;  // GetCOW4Trd(null, 0, 0)
  int ca2_detail;
  int ca3_detail;
  std::string network;  // last: may set the last error
  std::string geo_info;
};

// Reading the state may itself set the last error, through the network description. A test that
// checks the last error therefore has to read it before calling this, and one that plants a
// sentinel error has to plant it afterwards.
State Capture() {
  State s;
  s.locs = LocsNow();
  s.geo_locs = GeoLocsNow();
  s.pnts = PntsNow();
  s.rns = RnsNow();
  s.trds = TrdsNow();
  s.first_section = NVX_RVWS_GetCOW4Trd(nullptr, 0, 0);
  CA2Param ca2{};
  NVX_RVWS_GetCA2Param(&ca2);
  s.ca2_detail = ca2.PolygonDetail;
  CA3Param ca3{};
  NVX_RVWS_GetCA3Param(&ca3);
  s.ca3_detail = ca3.PolygonDetail;
  s.network = NWInfoNow();
  s.geo_info = GeoInfoNow();
  return s;
}

// The destination lists are as `before`; no result list holds anything.
void ExpectNothingRead(const State& before) {
  // Takes a new snapshot, so callers check the last error first. The geocoding data is not
  // compared here; a test that cares about it checks it separately.
  State now = Capture();
  EXPECT_EQ(now.locs, before.locs);
  EXPECT_EQ(now.geo_locs, before.geo_locs);
  EXPECT_TRUE(now.pnts.empty());
  EXPECT_TRUE(now.rns.empty());
  EXPECT_TRUE(now.trds.empty());
  EXPECT_EQ(now.first_section, 0);
  EXPECT_EQ(now.ca2_detail, before.ca2_detail);
  EXPECT_EQ(now.ca3_detail, before.ca3_detail);
  EXPECT_EQ(now.network, "none");
}

class EveryCalculation : public CalcTest, public ::testing::WithParamInterface<Operation> {
 protected:
  // An operation that needs destinations sends nothing while its list is empty, so the list is
  // filled before each test. Two entries match the two records that most answers here carry.
  void SetUp() override {
    CalcTest::SetUp();
    AddDestinations(GetParam().destinations, 2);
  }
};

INSTANTIATE_TEST_SUITE_P(Calc, EveryCalculation, ::testing::ValuesIn(AllOperations()),
                         OperationName);

TEST_P(EveryCalculation, PostsOneRequestToItsOperation) {
  const Operation op = GetParam();
  server_.Push(CalcReply(op.name, "0", EverythingRecords(2)));
  ASSERT_EQ(op.run(), 0) << ReadLastError();
  ASSERT_EQ(server_.RequestCount(), 1u);

  const std::string head = server_.Head(0);
  // Searching backwards from position 0 can match at the very start only, so this tests a prefix.
  EXPECT_EQ(head.rfind("POST /RVWS/Service.asmx HTTP/1.1\r\n", 0), 0u) << head;
  // The line breaks on both sides make this match the complete header line, including the quotes
  // around the action.
  EXPECT_NE(head.find(std::string("\r\nSOAPAction: \"http://ws.kolvarin.example/RVWS/") + op.name +
                      "\"\r\n"),
            std::string::npos)
      << head;

  // The envelope around the operation's own elements.
  const std::string frame = ExpectedRequest(op.name, server_.Url(), "|");
  // The bar marks the place of the operation's own elements. Splitting there gives the envelope's
  // opening and closing parts, which can be checked without knowing what each operation sends in
  // between.
  const std::string opening = frame.substr(0, frame.find('|'));
  const std::string closing = frame.substr(frame.find('|') + 1);
  const std::string body = server_.Body(0);
  EXPECT_EQ(body.substr(0, opening.size()), opening);
  // Without this check a short body would make the unsigned subtraction below wrap around, and
  // substr would throw.
  ASSERT_GE(body.size(), closing.size());
  EXPECT_EQ(body.substr(body.size() - closing.size()), closing);
}

TEST_P(EveryCalculation, SuccessReadsTheNetworkAndLeavesTheLastError) {
  const Operation op = GetParam();
  // A success must neither clear nor replace an earlier error, so one is planted first.
  const LastError before = SetSentinelError();
  server_.Push(CalcReply(op.name, "0", EverythingRecords(2)));
  ASSERT_EQ(op.run(), 0) << ReadLastError();
  // Has to come before NWInfoNow, which may set the last error itself.
  EXPECT_EQ(ReadLastError(), before);
  EXPECT_EQ(NWInfoNow(), Describe(SampleNWInfo()));
}

TEST_P(EveryCalculation, ClearsTheGeocodingDataSet) {
  const Operation op = GetParam();
  // Fills the data first, so that finding none afterwards is the calculation's doing.
  FillGeoInfo();
  server_.Push(CalcReply(op.name, "0", EverythingRecords(2)));
  ASSERT_EQ(op.run(), 0) << ReadLastError();
  EXPECT_EQ(GeoInfoNow(), "none 2911");
}

TEST_P(EveryCalculation, ClosedPortFailsAndEmptiesTheResults) {
  const Operation op = GetParam();
  // A successful run comes first, to leave results that the failing run then has to remove.
  server_.Push(CalcReply(op.name, "0", EverythingRecords(2)));
  ASSERT_EQ(op.run(), 0) << ReadLastError();
  // Must follow the first run, because a successful calculation clears the geocoding data as well.
  FillGeoInfo();
  const State before = Capture();
  // Confirms that there is a network description to lose.
  ASSERT_NE(before.network, "none");

  UseClosedPort();
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(op.run(), -1);
  // A refused connection has to be reported promptly; ten seconds is a generous upper bound.
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 10.0);
  EXPECT_EQ(ReadLastError(), Failure(5010, u8"サーバ接続に失敗しました。エラーコード：12029"));
  // The destinations stay as the first answer left them, while points, route nodes, toll sections
  // and the network description are gone.
  ExpectNothingRead(before);
  EXPECT_EQ(GeoInfoNow(), "none 2911");
}

// An answer other than 200 fails like a closed port, with the status in
// the message.
class CalcExchange : public CalcTest {};

TEST_F(CalcExchange, ErrorStatusFailsWithTheStatus) {
  AddDestinations(Destinations::kLocs, 2);
  const State before = Capture();
  // The body is a complete answer with result "0", so the status 500 is the sole reason for the
  // failure. The error code is 5200, and the status appears in the message alone.
  server_.Push(SoapReply(Answer("CalcRoute", "0", EverythingRecords(2)), 500));
  EXPECT_EQ(NVX_RVWS_CalcRoute(), -1);
  EXPECT_EQ(ReadLastError(),
            Failure(5200, u8"接続ステータスエラー：接続に失敗しました。エラーコード：500"));
  ExpectNothingRead(before);
}

TEST_P(EveryCalculation, TwoNetworkDescriptionsFail) {
  const Operation op = GetParam();
  // Both copies are complete and identical, so it is their number that makes the answer
  // unreadable.
  const std::string two = NWInfoElement(SampleNWInfo()) + NWInfoElement(SampleNWInfo());
  server_.Push(CalcReply(op.name, "0", EverythingRecords(2, two)));
  EXPECT_EQ(op.run(), -1);
  EXPECT_EQ(ReadLastError(), FailedError(op));
}

// A network description lacking a child fails every calculation but the
// straight line, which keeps what the field held.
TEST_P(EveryCalculation, NetworkDescriptionWithoutAChild) {
  const Operation op = GetParam();
  const std::string network =
      Record("NWInfo", Without(ChildrenOf(SampleNWInfo()), "NWID_WithoutSpeed"));
  server_.Push(CalcReply(op.name, "0", EverythingRecords(2, network)));
  if (std::string(op.name) == "CalcStraightLine") {
    EXPECT_EQ(op.run(), 0) << ReadLastError();
    NWInfo expected = SampleNWInfo();
    // No calculation ran earlier in this test, so the field the straight line leaves alone is
    // still empty.
    expected.NWID_WithoutSpeed[0] = '\0';
    EXPECT_EQ(NWInfoNow(), Describe(expected));
  } else {
    EXPECT_EQ(op.run(), -1);
    EXPECT_EQ(ReadLastError(), FailedError(op));
  }
}

// ---------------------------------------------------------------------------
// The empty destination list: nothing is sent and nothing is cleared.

class CalcEmptyDestinationList : public CalcTest,
                                 public ::testing::WithParamInterface<Operation> {};

INSTANTIATE_TEST_SUITE_P(Calc, CalcEmptyDestinationList,
                         ::testing::ValuesIn(OperationsWhere([](const Operation& op) {
                           // An empty_code of 0 keeps an operation out, since the expected error
                           // is built from that code.
                           return op.empty_code != 0;
                         })),
                         OperationName);

TEST_P(CalcEmptyDestinationList, SendsNothingAndKeepsTheResults) {
  const Operation op = GetParam();
  // The other list is filled: it must not count.
  const Destinations other =
      op.destinations == Destinations::kLocs ? Destinations::kGeoLocs : Destinations::kLocs;
  // Both lists are filled and a first run succeeds, so that there are results to keep. Then the
  // operation's own list alone is emptied.
  AddDestinations(op.destinations, 2);
  AddDestinations(other, 2);
  server_.Push(CalcReply(op.name, "0", EverythingRecords(2)));
  ASSERT_EQ(op.run(), 0) << ReadLastError();
  FillGeoInfo();
  if (op.destinations == Destinations::kLocs) {
    ASSERT_EQ(NVX_RVWS_ClearLocs(), 1);
  } else {
    ASSERT_EQ(NVX_RVWS_ClearGeoLocs(), 1);
  }
  const State before = Capture();
  ASSERT_NE(before.network, "none");
  // Taken after the preparation, so the requests that it needed do not count.
  const std::size_t requests = server_.RequestCount();

  // The return value is 0, the same as for a success. The last error is what tells the caller that
  // nothing was calculated.
  EXPECT_EQ(op.run(), 0);
  EXPECT_EQ(ReadLastError(), Failure(op.empty_code, op.empty_message));
  EXPECT_EQ(server_.RequestCount(), requests);
  const State now = Capture();
  EXPECT_EQ(now.locs, before.locs);
  EXPECT_EQ(now.geo_locs, before.geo_locs);
  EXPECT_EQ(now.pnts, before.pnts);
  EXPECT_EQ(now.rns, before.rns);
  EXPECT_EQ(now.trds, before.trds);
  EXPECT_EQ(now.first_section, before.first_section);
  // Unlike after a failed exchange, the old network description stays, and so does the geocoding
  // data: the empty list ends the call before anything is cleared.
  EXPECT_EQ(now.network, before.network);
  EXPECT_EQ(now.geo_info, before.geo_info);
}

// ---------------------------------------------------------------------------
// The service's result.  Every operation but the optimised route proceeds
// on exactly "0" and otherwise returns the text's decimal value, a failure
// unless that value is 0.  The optimised route proceeds on any text holding
// the character 0 and fails with -1 otherwise.

struct ResultCase {
  const char* name;
  const char* text;
  int value;  // what the exact rule returns
  bool any_zero_proceeds;
};

void PrintTo(const ResultCase& c, std::ostream* os) { *os << c.name; }

// The rules part ways at "10": the exact rule returns 10 as a failure, while the optimised route
// finds a 0 in the text, reads the answer and returns 0. With " 0" the exact rule does not read
// the answer either, yet returns 0, the text's decimal value. "abc" gives 0 there as well, but -1
// for the optimised route.
const ResultCase kResultCases[] = {
    {"Seven", "7", 7, false},
    {"Negative", "-12", -12, false},
    {"DigitsThenLetters", "45abc", 45, false},
    {"Ten", "10", 10, true},
    {"Hundred", "100", 100, true},
    {"DoubleZero", "00", 0, true},
    {"SpacedZero", " 0", 0, true},
    {"Letters", "abc", 0, false},
    {"Empty", "", 0, false},
};

using ResultParam = std::tuple<Operation, ResultCase>;

// Every operation with a failing value and with a value of 0; the two rules
// with every case.
std::vector<ResultParam> ResultParams() {
  // With ten operations this gives 2 x 9 + 8 x 2 = 34 tests. The two routes stand for the two
  // rules and take all nine texts; the others take "7" and "00".
  std::vector<ResultParam> out;
  for (const Operation& op : AllOperations()) {
    const std::string name = op.name;
    for (const ResultCase& c : kResultCases) {
      const std::string text = c.text;
      if (name == "CalcRoute" || name == "CalcOptRoute" || text == "7" || text == "00") {
        out.emplace_back(op, c);
      }
    }
  }
  return out;
}

class CalcServiceResult : public CalcTest, public ::testing::WithParamInterface<ResultParam> {};

INSTANTIATE_TEST_SUITE_P(Calc, CalcServiceResult, ::testing::ValuesIn(ResultParams()),
                         [](const ::testing::TestParamInfo<ResultParam>& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::get<1>(info.param).name;
                         });

TEST_P(CalcServiceResult, DecidesWhetherTheAnswerIsRead) {
  const Operation op = std::get<0>(GetParam());
  const ResultCase c = std::get<1>(GetParam());
  AddDestinations(op.destinations, 2);
  // The snapshot comes before the sentinel, because taking it may replace the last error.
  const State before = Capture();
  const LastError sentinel = SetSentinelError();
  server_.Push(CalcReply(op.name, c.text, EverythingRecords(2)));
  const int rc = op.run();
  ASSERT_EQ(server_.RequestCount(), 1u);

  if (op.contains_zero_rule) {
    if (c.any_zero_proceeds) {
      EXPECT_EQ(rc, 0);
      EXPECT_EQ(ReadLastError(), sentinel);
      // The two locations added at the start have been replaced by those of the answer, which
      // shows that it was really read.
      EXPECT_EQ(LocsNow(), Described(std::vector<Loc>{AnswerLoc(0), AnswerLoc(1)}));
      EXPECT_EQ(PntsNow(), Described(AnswerPnts()));
      EXPECT_EQ(NWInfoNow(), Describe(SampleNWInfo()));
    } else {
      EXPECT_EQ(rc, -1);
      EXPECT_EQ(ReadLastError(), FailedError(op));
      ExpectNothingRead(before);
    }
    return;
  }
  EXPECT_EQ(rc, c.value);
  // A value of 0, as for "00", leaves the last error alone even though the answer was not read.
  // The check precedes ExpectNothingRead, which may change the last error.
  EXPECT_EQ(ReadLastError(), c.value != 0 ? FailedError(op) : sentinel);
  ExpectNothingRead(before);
}

// ---------------------------------------------------------------------------
// Answers that cannot be read.

struct BadAnswer {
  const char* name;
  // Takes the operation because some of the answers are built around its name.
  Reply (*reply)(const Operation& op);
};

void PrintTo(const BadAnswer& a, std::ostream* os) { *os << a.name; }

Reply WithBody(const std::string& body) {
  Reply r;
  r.body = body;
  return r;
}

const BadAnswer kBadAnswers[] = {
    {"PlainText", [](const Operation&) { return WithBody("Service temporarily unavailable"); }},
    {"EmptyBody", [](const Operation&) { return WithBody(""); }},
    {"Truncated",
     [](const Operation& op) {
       // Half of a good answer, so its elements are never closed.
       std::string body = CalcReply(op.name, "0", EverythingRecords(2)).body;
       return WithBody(body.substr(0, body.size() / 2));
     }},
    {"OtherResponseElement",
     [](const Operation&) { return CalcReply("GetRVWSMessage", "0", EverythingRecords(2)); }},
    {"NoResultElement",
     [](const Operation& op) {
       // The response element has the right name and holds the records, so the result element is
       // the one thing absent.
       return SoapReply("<" + std::string(op.name) + "Response xmlns=\"" + kRvwsNamespace + "\">" +
                        EverythingRecords(2) + "</" + op.name + "Response>");
     }},
};

using BadAnswerParam = std::tuple<Operation, BadAnswer>;

// Every operation with a text answer and with an answer lacking its result
// element; the optimised and plain route with every answer.
std::vector<BadAnswerParam> BadAnswerParams() {
  // With ten operations this gives 2 x 5 + 8 x 2 = 26 tests.
  std::vector<BadAnswerParam> out;
  for (const Operation& op : AllOperations()) {
    const std::string name = op.name;
    for (const BadAnswer& a : kBadAnswers) {
      const std::string kind = a.name;
      if (name == "CalcRoute" || name == "CalcOptRoute" || kind == "PlainText" ||
          kind == "NoResultElement") {
        out.emplace_back(op, a);
      }
    }
  }
  return out;
}

class CalcUnreadableAnswer : public CalcTest,
                             public ::testing::WithParamInterface<BadAnswerParam> {};

INSTANTIATE_TEST_SUITE_P(Calc, CalcUnreadableAnswer, ::testing::ValuesIn(BadAnswerParams()),
                         [](const ::testing::TestParamInfo<BadAnswerParam>& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::get<1>(info.param).name;
                         });

TEST_P(CalcUnreadableAnswer, FailsWithTheOperationsCode) {
  const Operation op = std::get<0>(GetParam());
  // Needed to reach the server at all: with an empty list the call would return 0 without sending.
  AddDestinations(op.destinations, 2);
  const State before = Capture();
  server_.Push(std::get<1>(GetParam()).reply(op));
  EXPECT_EQ(op.run(), -1);
  EXPECT_EQ(ReadLastError(), FailedError(op));
  ExpectNothingRead(before);
}

// ---------------------------------------------------------------------------
// Every child of the network description is required (outside the straight
// line).

class CalcNetwork : public CalcTest {};

TEST_F(CalcNetwork, EveryChildIsRequired) {
  // The area calculation is used because it needs no destinations. Each pass leaves out a
  // different child and queues its own answer.
  for (const Child& missing : ChildrenOf(SampleNWInfo())) {
    SCOPED_TRACE("without " + missing.name);
    const std::string network = Record("NWInfo", Without(ChildrenOf(SampleNWInfo()), missing.name));
    server_.Push(CalcReply("CalcArea", "0", EverythingRecords(0, network)));
    // The expected error is identical on each pass, so it is the -1 that shows this pass to have
    // failed.
    EXPECT_EQ(NVX_RVWS_CalcArea(), -1);
    EXPECT_EQ(ReadLastError(), Failure(4001, u8"CalcAreaに失敗しました"));
  }
}

}  // namespace
