// How the generic distance command (NVX_RVWS_Invoke) reads its answer: the
// result rule, the message, every record of DistCalc, the text and number
// rules of the fields, and what a failing answer leaves behind.
#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "support/responses.h"
#include "support/soap_server.h"
#include "support/test_support.h"

namespace {

using kolvarin_test::Escaped;
using kolvarin_test::Failure;
using kolvarin_test::ReadLastError;
using kolvarin_test::Sjis;
using kolvarin_test::SoapReply;
using kolvarin_test::SoapServer;
using namespace kolvarin_test::responses;

// Failures inside the call are compared with this pair of code and message. The text is written in
// UTF-8, so ReadLastError() has to yield a value in the same form for the comparison to hold.
const kolvarin_test::LastError kInvokeFailed = Failure(1111, u8"Invokeに失敗しました");

// Joins n copies of a piece that may be several bytes long, which the std::string fill constructor
// cannot do for a kanji. A count of 0 gives an empty string.
std::string Repeat(const std::string& piece, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}

class InvokeReading : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture per test, so server_ starts fresh each time. The fatal
  // assertion matters here: if it fails in SetUp, the test body is skipped instead of calling a
  // server that was not set.
  void SetUp() override { ASSERT_EQ(UseServer(server_), 1); }

  // Answers the next call with `dist_calc` under the result text `result`
  // and runs it.  Before the call the last error is set to another failure,
  // so that a failure of the call shows in it.
  int Call(const std::string& dist_calc, const std::string& result = "true",
           char* message = nullptr) {
    // The reply has to be queued before the call, because NVX_RVWS_Invoke sends its request and
    // reads the answer before it returns.
    server_.Push(InvokeReply(result, dist_calc));
    NVX_RVWS_GetEnviron(nullptr);  // 1201
    return NVX_RVWS_Invoke("CALCROUTE", message);
  }
  // Takes a finished reply, for tests that need a body or envelope of their own shape rather than
  // the one InvokeReply builds. Otherwise it runs the same steps as Call, including the planted
  // error.
  int CallWith(kolvarin_test::Reply reply, char* message = nullptr) {
    server_.Push(std::move(reply));
    NVX_RVWS_GetEnviron(nullptr);
    return NVX_RVWS_Invoke("CALCROUTE", message);
  }

  // Stores locations with consecutive ids, so AddLocs(1, 3) gives 1, 2 and 3. A failed ASSERT
  // leaves this helper but not the calling test, which goes on and then fails on the stored list.
  // The return type must stay void for ASSERT to compile.
  static void AddLocs(int first_id, int count) {
    for (int i = 0; i < count; ++i) {
      Loc loc = SampleLoc(first_id + i);
      ASSERT_GT(NVX_RVWS_AddLoc(&loc), 0);
    }
  }
  // Reads back the whole stored list as text, in index order. EXPECT is used because ASSERT cannot
  // stand in a function that returns a value. After a failed read an entry is still pushed, so the
  // result keeps the length reported by the count.
  static std::vector<std::string> StoredLocs() {
    std::vector<std::string> out;
    for (int i = 0; i < NVX_RVWS_GetLocsCount(); ++i) {
      Loc loc{};
      EXPECT_EQ(NVX_RVWS_GetLoc(&loc, i), 1);
      out.push_back(Describe(loc));
    }
    return out;
  }
  // Runs the expected records through the same Describe as StoredLocs, so the two sides compare as
  // string vectors and a mismatch prints readable fields.
  static std::vector<std::string> Described(const std::vector<Loc>& locs) {
    std::vector<std::string> out;
    for (const Loc& l : locs) out.push_back(Describe(l));
    return out;
  }

  SoapServer server_;
};

// ---------------------------------------------------------------------------
// The result element.

struct ResultCase {
  const char* text;
  bool passes;
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it must stay in the namespace of the
// type. The quotes make the empty text and the one with outer spaces visible in a failure report.
void PrintTo(const ResultCase& c, std::ostream* os) { *os << '"' << Escaped(c.text) << '"'; }

class InvokeResultText : public InvokeReading, public ::testing::WithParamInterface<ResultCase> {};

// The rule is a case-sensitive substring search: "xtruex" passes while "True" and "1" fail. The
// same point is sent in both branches, so a count of 0 after a failure shows that the answer's
// data was not taken.
TEST_P(InvokeResultText, PassesWhenTheTextContainsTrue) {
  const ResultCase& c = GetParam();
  std::string pnts = List("Pnts", "Pnt", std::vector<Pnt>{SamplePnt(1)});
  int rc = Call(pnts, c.text);
  if (c.passes) {
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(NVX_RVWS_GetPntsCount(), 1);
  } else {
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(ReadLastError(), kInvokeFailed);
    EXPECT_EQ(NVX_RVWS_GetPntsCount(), 0);
  }
}

// There is no name generator here because texts such as "" or " true " are not valid test names.
// GoogleTest numbers the cases instead, 0 to 7 in the order listed.
INSTANTIATE_TEST_SUITE_P(Texts, InvokeResultText,
                         ::testing::Values(ResultCase{"true", true}, ResultCase{"xtruex", true},
                                           ResultCase{" true ", true}, ResultCase{"True", false},
                                           ResultCase{"TRUE", false}, ResultCase{"1", false},
                                           ResultCase{"false", false}, ResultCase{"", false}));

// Answers whose result cannot be found fail, however good the rest is.
TEST_F(InvokeReading, AnswerWithoutItsResultFails) {
  const std::string dist_calc =
      Element("DistCalc", List("Pnts", "Pnt", std::vector<Pnt>{SamplePnt(1)}));
  // The default namespace is declared on the response element and is inherited by the children, so
  // these answers differ from a good one in structure and not in namespace.
  const std::string ns = std::string(" xmlns=\"") + kRvwsNamespace + "\"";
  // The bodies are written by hand to break one step of the path Body, InvokeServiceResponse,
  // InvokeServiceResult at a time. A result one level too deep, inside DistCalc, does not count,
  // and neither does a response element that is not directly in Body.
  struct {
    const char* name;
    std::string inner;  // content of soap:Body
  } cases[] = {
      {"no result element",
       "<InvokeServiceResponse" + ns + ">" + dist_calc + "</InvokeServiceResponse>"},
      {"result below DistCalc", "<InvokeServiceResponse" + ns + "><DistCalc>" +
                                    Element("InvokeServiceResult", "true") +
                                    "</DistCalc></InvokeServiceResponse>"},
      {"other response element", "<CalcRouteResponse" + ns + ">" +
                                     Element("InvokeServiceResult", "true") + dist_calc +
                                     "</CalcRouteResponse>"},
      {"response element not in Body", "<Wrapper>" + InvokeAnswer("true", "") + "</Wrapper>"},
      {"empty Body", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CallWith(SoapReply(c.inner)), 0);
    EXPECT_EQ(ReadLastError(), kInvokeFailed);
    EXPECT_EQ(NVX_RVWS_GetPntsCount(), 0);
  }
}

// The envelope's elements are found under "soap" as written, or in the SOAP
// envelope namespace whatever their prefix; another namespace under another
// prefix is refused.
TEST_F(InvokeReading, EnvelopePrefixIsSoapOrTheEnvelopeNamespace) {
  const std::string answer = InvokeAnswer("true", Element("ResultMessage", "ok"));
  char message[256] = {};
  // Both prefixes are bound to a foreign namespace here. "SOAP" is refused like "s", which shows
  // that the accepted spelling is the lower-case "soap". That spelling is left out of this loop
  // because it is accepted as written.
  for (const char* prefix : {"s", "SOAP"}) {
    SCOPED_TRACE(prefix);
    std::string p = prefix;
    std::string foreign = "<" + p + ":Envelope xmlns:" + p + "=\"urn:other\"><" + p + ":Body>" +
                          answer + "</" + p + ":Body></" + p + ":Envelope>";
    EXPECT_EQ(CallWith(BodyReply(foreign), message), 0);
    EXPECT_EQ(ReadLastError(), kInvokeFailed);
  }
  for (const char* prefix : {"s", "SOAP", "soap"}) {
    SCOPED_TRACE(prefix);
    // The buffer is cleared on each pass; otherwise the "ok" of the previous prefix would satisfy
    // the comparison even if this call delivered no message.
    std::memset(message, 0, sizeof message);
    EXPECT_EQ(CallWith(BodyReply(EnvelopeBody(answer, "", prefix)), message), 1);
    EXPECT_STREQ(message, "ok");
  }
}

// Names without a prefix match the local name in any namespace: a response
// written with its own prefix, or in another namespace, reads the same.
TEST_F(InvokeReading, UnprefixedNamesMatchInAnyNamespace) {
  Loc service = SampleLoc(5);
  std::string loc;
  // Rewrites each child with the prefix r:, so that the first case has prefixed names all the way
  // down to the fields of the record and not just on the outer elements.
  for (const Child& c : ChildrenOf(service)) {
    loc += "<r:" + c.name + ">" + c.text + "</r:" + c.name + ">";
  }
  struct {
    const char* name;
    std::string inner;
  } cases[] = {
      {"own prefix", std::string("<r:InvokeServiceResponse xmlns:r=\"") + kRvwsNamespace + "\">" +
                         "<r:InvokeServiceResult>true</r:InvokeServiceResult><r:DistCalc>"
                         "<r:ResultMessage>prefixed</r:ResultMessage><r:Locs><r:Loc>" +
                         loc + "</r:Loc></r:Locs></r:DistCalc></r:InvokeServiceResponse>"},
      {"other namespace",
       "<InvokeServiceResponse xmlns=\"urn:other\"><InvokeServiceResult>true"
       "</InvokeServiceResult><DistCalc><ResultMessage>prefixed</ResultMessage>" +
           List("Locs", "Loc", std::vector<Loc>{service}) + "</DistCalc></InvokeServiceResponse>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both cases answer with the same location. Without this clearing, the one stored by the first
    // case would make the second pass even if its Locs were never read.
    ASSERT_EQ(NVX_RVWS_ClearLocs(), 1);
    char message[256] = {};
    ASSERT_EQ(CallWith(SoapReply(c.inner), message), 1);
    EXPECT_STREQ(message, "prefixed");
    EXPECT_EQ(StoredLocs(), Described({service}));
  }
}

// ---------------------------------------------------------------------------
// The message.

TEST_F(InvokeReading, MessageIsDeliveredEvenWhenTheResultIsFalse) {
  // The message is read independently of the result, so the caller gets the service's explanation
  // along with the failure. The buffer holds code page 932 text, hence the conversion of the
  // expected value.
  char message[256] = {};
  EXPECT_EQ(Call(Element("ResultMessage", u8"計算できません"), "false", message), 0);
  EXPECT_EQ(ReadLastError(), kInvokeFailed);
  EXPECT_EQ(std::string(message), Sjis(u8"計算できません"));
}

// The limit counts bytes after conversion. 127 kanji are 381 bytes in UTF-8 but 254 in code page
// 932, so they fit whole. With an "a" in front there are 255 bytes, and a cut at 254 would split
// the last kanji, so it is dropped entirely and 1 + 126 * 2 = 253 bytes remain.
TEST_F(InvokeReading, MessageIsCutTo254Bytes) {
  const std::string kanji = u8"漢";
  struct {
    const char* name;
    std::string text;      // UTF-8
    std::string expected;  // code page 932
  } cases[] = {
      {"300 bytes", std::string(300, 'm'), std::string(254, 'm')},
      {"255 bytes", std::string(255, 'm'), std::string(254, 'm')},
      {"254 bytes", std::string(254, 'm'), std::string(254, 'm')},
      {"253 bytes", std::string(253, 'm'), std::string(253, 'm')},
      {"127 kanji", Repeat(kanji, 127), Sjis(Repeat(kanji, 127))},
      {"cut inside a kanji", "a" + Repeat(kanji, 127), "a" + Sjis(Repeat(kanji, 126))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A larger buffer, to see that nothing is written past its 256 bytes.
    char buffer[300];
    // The fill value is not zero, so a terminator found later must have been written by the call,
    // and any byte changed past the first 256 is noticed.
    std::memset(buffer, 0x7F, sizeof buffer);
    ASSERT_EQ(Call(Element("ResultMessage", c.text), "true", buffer), 1);
    // This has to be a fatal check placed before the next line: Escaped(buffer) reads up to the
    // terminator and would run beyond the array if there were none.
    ASSERT_NE(std::memchr(buffer, '\0', 256), nullptr);
    EXPECT_EQ(Escaped(buffer), Escaped(c.expected));
    EXPECT_EQ(std::string(buffer + 256, 44), std::string(44, '\x7F'));
  }
}

TEST_F(InvokeReading, AbsentMessageLeavesTheBufferAndIsNoError) {
  // The preset text shows that a missing ResultMessage does not even empty the buffer. A caller
  // who wants to tell "no message" from an old one has to clear the buffer before the call.
  char message[256] = "previous";
  std::string pnts = List("Pnts", "Pnt", std::vector<Pnt>{SamplePnt(1)});
  EXPECT_EQ(Call(pnts, "true", message), 1);
  EXPECT_STREQ(message, "previous");
  EXPECT_EQ(NVX_RVWS_GetPntsCount(), 1);
}

TEST_F(InvokeReading, NullMessageBufferIsAllowed) {
  // The answer does carry a message, so both calls reach the point where it would be delivered. A
  // null buffer changes neither outcome: the true answer is still read in full, and the false one
  // still reports its own error.
  std::string dist_calc =
      Element("ResultMessage", "fine") + List("Pnts", "Pnt", std::vector<Pnt>{SamplePnt(1)});
  EXPECT_EQ(Call(dist_calc, "true", nullptr), 1);
  EXPECT_EQ(NVX_RVWS_GetPntsCount(), 1);
  EXPECT_EQ(Call(dist_calc, "false", nullptr), 0);
  EXPECT_EQ(ReadLastError(), kInvokeFailed);
}

// ---------------------------------------------------------------------------
// Every child of every record is required.

struct MissingChildCase {
  std::string record;
  std::string child;
  std::string dist_calc;  // the answer without that child
};

// Builds one failing answer for each child of each record, so a child added to a sample record
// gets its case without any change here. Pnt is left out on purpose, since a point without Lon or
// Lat is accepted, as the InvokePnt cases show.
std::vector<MissingChildCase> MissingChildCases() {
  std::vector<MissingChildCase> cases;
  // wrap is a plain function pointer, so the lambdas passed to it must not capture anything. It
  // places the shortened record at the position in DistCalc where that kind of record belongs.
  auto add = [&](const std::string& record, const Children& children,
                 std::string (*wrap)(const Children&)) {
    for (const Child& c : children) {
      cases.push_back({record, c.name, wrap(Without(children, c.name))});
    }
  };
  add("Environ", EnvironChildren(), [](const Children& c) { return Record("Environ", c); });
  add("Param", ChildrenOf(SampleParam()), [](const Children& c) { return Record("Param", c); });
  // The complete record comes first and the damaged one second. This shows that the check reaches
  // later entries of a list, and that one good entry does not save the answer. Rn and Trd are
  // built the same way.
  add("Loc", ChildrenOf(SampleLoc(1)), [](const Children& c) {
    return Element("Locs", Record("Loc", ChildrenOf(SampleLoc(2))) + Record("Loc", c));
  });
  add("Rn", ChildrenOf(SampleRn(1)), [](const Children& c) {
    return Element("Rns", Record("Rn", ChildrenOf(SampleRn(2))) + Record("Rn", c));
  });
  add("Trd", ChildrenOf(SampleTrd(1)), [](const Children& c) {
    return Element("Trds", Record("Trd", ChildrenOf(SampleTrd(2))) + Record("Trd", c));
  });
  add("NWInfo", ChildrenOf(SampleNWInfo()), [](const Children& c) { return Record("NWInfo", c); });
  return cases;
}

void PrintTo(const MissingChildCase& c, std::ostream* os) {
  *os << c.record << " without " << c.child;
}

class InvokeMissingChild : public InvokeReading,
                           public ::testing::WithParamInterface<MissingChildCase> {};

TEST_P(InvokeMissingChild, Fails) {
  EXPECT_EQ(Call(GetParam().dist_calc), 0);
  EXPECT_EQ(ReadLastError(), kInvokeFailed);
}

INSTANTIATE_TEST_SUITE_P(Records, InvokeMissingChild, ::testing::ValuesIn(MissingChildCases()),
                         [](const ::testing::TestParamInfo<MissingChildCase>& info) {
                           // GoogleTest needs unique names made of letters, digits and
                           // underscores. Joining record and child keeps equal child names apart,
                           // for instance Loc_Lon from a Lon in another record.
                           return info.param.record + "_" + info.param.child;
                         });

// The same records whole are read (the control of the table above).
TEST_F(InvokeReading, CompleteRecordsAreRead) {
  // If one of the sample records were itself unreadable, the table above would pass for the wrong
  // reason. Reading them all in one answer rules that out, and the error code is printed if the
  // call fails.
  std::string dist_calc = Record("Environ", EnvironChildren()) +
                          Record("Param", ChildrenOf(SampleParam())) +
                          List("Locs", "Loc", std::vector<Loc>{SampleLoc(1)}) +
                          List("Rns", "Rn", std::vector<Rn>{SampleRn(1)}) +
                          List("Trds", "Trd", std::vector<Trd>{SampleTrd(1)}) +
                          Record("NWInfo", ChildrenOf(SampleNWInfo()));
  ASSERT_EQ(Call(dist_calc), 1) << NVX_KPWS_LastErrorCode();
  EXPECT_EQ(NVX_RVWS_GetLocsCount(), 1);
  EXPECT_EQ(NVX_RVWS_GetRnsCount(), 1);
  EXPECT_EQ(NVX_RVWS_GetTrdsCount(), 1);
}

// ---------------------------------------------------------------------------
// Environ and Param.

// The service's identity is required, but it does not become the caller's
// identity: the next request still goes to the same endpoint.
TEST_F(InvokeReading, EnvironOfTheAnswerKeepsTheCallersIdentity) {
  Environ before{};
  ASSERT_EQ(NVX_RVWS_GetEnviron(&before), 1);
  ASSERT_EQ(Call(Record("Environ", EnvironChildren())), 1);
  Environ after{};
  ASSERT_EQ(NVX_RVWS_GetEnviron(&after), 1);
  EXPECT_STREQ(after.WSURL, before.WSURL);
  EXPECT_STREQ(after.UserID, before.UserID);
  // A second call with an empty DistCalc is the real proof: if the URL from the answer had been
  // adopted, this request would not arrive at server_ and the count would stay at 1.
  EXPECT_EQ(Call(""), 1);
  EXPECT_EQ(server_.RequestCount(), 2u);
}

// The URL element of the answer is spelled WSUrl; WSURL does not stand for it.
TEST_F(InvokeReading, EnvironUrlElementIsWSUrl) {
  // The URL is still present, merely under the other spelling, so the failure shows that element
  // names are compared with regard to case. The struct member, by contrast, is called WSURL.
  Children children = Without(EnvironChildren(), "WSUrl");
  children.push_back({"WSURL", "http://service.example/RVWS"});
  EXPECT_EQ(Call(Record("Environ", children)), 0);
  EXPECT_EQ(ReadLastError(), kInvokeFailed);
}

TEST_F(InvokeReading, ParamReplacesTheGenericParameters) {
  // The caller's own values are stored first, so that finding the sample's values afterwards means
  // they were replaced and not just filled into an empty set.
  Param mine{};
  mine.Datum = 99;
  Put(mine.CalcArea_StartNode, "mine");
  ASSERT_EQ(NVX_RVWS_SetParam(&mine), 1);

  ASSERT_EQ(Call(Record("Param", ChildrenOf(SampleParam()))), 1);
  Param out{};
  ASSERT_EQ(NVX_RVWS_GetParam(&out), 1);
  EXPECT_EQ(Describe(out), Describe(SampleParam()));

  // An answer without Param leaves them as they are.
  ASSERT_EQ(Call(""), 1);
  ASSERT_EQ(NVX_RVWS_GetParam(&out), 1);
  EXPECT_EQ(Describe(out), Describe(SampleParam()));
}

// ---------------------------------------------------------------------------
// Locations.

struct LocsCase {
  const char* name;
  int before;        // locations of the caller (ids 1..)
  int answered;      // Loc elements of the answer (ids 11..); -1: no Locs element
  int expected;      // locations afterwards
  bool from_answer;  // true: ids 11..; false: the caller's
};

void PrintTo(const LocsCase& c, std::ostream* os) { *os << c.name; }

class InvokeLocs : public InvokeReading, public ::testing::WithParamInterface<LocsCase> {};

TEST_P(InvokeLocs, AnswerOverwritesAppendsAndCuts) {
  const LocsCase& c = GetParam();
  AddLocs(1, c.before);
  std::vector<Loc> answered;
  for (int i = 0; i < c.answered; ++i) answered.push_back(SampleLoc(11 + i));
  // -1 and 0 are different answers: -1 sends no Locs element, while 0 sends one without entries.
  // Both are expected to leave the caller's list alone.
  std::string dist_calc = c.answered < 0 ? "" : List("Locs", "Loc", answered);
  ASSERT_EQ(Call(dist_calc), 1) << NVX_KPWS_LastErrorCode();

  std::vector<Loc> expected;
  // For FewerInAnswer, three caller locations and two answered ones give ids 11 and 12, and the
  // caller's third is gone. For MoreInAnswer, one and three give 11, 12 and 13. So a non-empty
  // answer sets both content and length of the list.
  for (int i = 0; i < c.expected; ++i) {
    expected.push_back(SampleLoc(c.from_answer ? 11 + i : 1 + i));
  }
  EXPECT_EQ(StoredLocs(), Described(expected));
}

INSTANTIATE_TEST_SUITE_P(Counts, InvokeLocs,
                         ::testing::Values(LocsCase{"SameCount", 3, 3, 3, true},
                                           LocsCase{"FewerInAnswer", 3, 2, 2, true},
                                           LocsCase{"OneInAnswer", 3, 1, 1, true},
                                           LocsCase{"MoreInAnswer", 1, 3, 3, true},
                                           LocsCase{"EmptyListAnswered", 0, 2, 2, true},
                                           LocsCase{"EmptyLocsElement", 3, 0, 3, false},
                                           LocsCase{"NoLocsElement", 3, -1, 3, false},
                                           LocsCase{"NothingAtAll", 0, -1, 0, false}),
                         [](const ::testing::TestParamInfo<LocsCase>& info) {
                           return info.param.name;
                         });

// ---------------------------------------------------------------------------
// Shape points.

TEST_F(InvokeReading, PointsAreReadInOrder) {
  std::vector<Pnt> pnts = {SamplePnt(1), SamplePnt(2), SamplePnt(3)};
  ASSERT_EQ(Call(List("Pnts", "Pnt", pnts)), 1);
  ASSERT_EQ(NVX_RVWS_GetPntsCount(), 3);
  for (int i = 0; i < 3; ++i) {
    Pnt out{};
    ASSERT_EQ(NVX_RVWS_GetPnt(&out, i), 1);
    EXPECT_EQ(Describe(out), Describe(pnts[i]));
  }
}

// The content is raw markup and not a Pnt struct, because the cases need nesting, repeats,
// prefixes and missing elements that a filled struct could not express.
struct PntCase {
  const char* name;
  std::string pnt;  // content of one Pnt element
  const char* lon;
  const char* lat;
};

void PrintTo(const PntCase& c, std::ostream* os) { *os << c.name; }

class InvokePnt : public InvokeReading, public ::testing::WithParamInterface<PntCase> {};

// Lon and Lat are looked up separately, at any depth below the Pnt, and the first by start tag
// wins. A missing one becomes an empty text and the point is still counted.
TEST_P(InvokePnt, TakesTheFirstLonAndLatInside) {
  const PntCase& c = GetParam();
  ASSERT_EQ(Call(Element("Pnts", Element("Pnt", c.pnt))), 1);
  ASSERT_EQ(NVX_RVWS_GetPntsCount(), 1);
  Pnt out{};
  ASSERT_EQ(NVX_RVWS_GetPnt(&out, 0), 1);
  EXPECT_STREQ(out.Lon, c.lon);
  EXPECT_STREQ(out.Lat, c.lat);
}

// The text of an element includes that of its descendants, which explains the odd values: a Lat
// holding "35.8" and then a Lon of "139.8" reads as "35.8139.8", and the reverse nesting gives
// "139.835.8".
INSTANTIATE_TEST_SUITE_P(
    Points, InvokePnt,
    ::testing::Values(
        PntCase{"Direct", "<Lon>139.1</Lon><Lat>35.1</Lat>", "139.1", "35.1"},
        PntCase{"LatFirst", "<Lat>35.1</Lat><Lon>139.1</Lon>", "139.1", "35.1"},
        PntCase{"NoLat", "<Lon>139.1</Lon>", "139.1", ""},
        PntCase{"NoLon", "<Lat>35.1</Lat>", "", "35.1"},
        PntCase{"Neither", "<Other>1</Other>", "", ""},
        PntCase{"Nested", "<Coord><Pos><Lon>139.2</Lon><Lat>35.2</Lat></Pos></Coord>", "139.2",
                "35.2"},
        PntCase{"FirstOfSeveral",
                "<Lon>139.1</Lon><Lon>139.9</Lon><Lat>35.1</Lat>"
                "<Lat>35.9</Lat>",
                "139.1", "35.1"},
        // The first in document order, though a later one is a direct child.
        PntCase{"FirstInDocumentOrder",
                "<Via><Lon>139.3</Lon><Lat>35.3</Lat></Via><Lon>139.4</Lon>"
                "<Lat>35.4</Lat>",
                "139.3", "35.3"},
        // A Lon inside the Lat comes before the Lon that follows the Lat.
        PntCase{"LonInsideTheLat", "<Lat>35.8<Lon>139.8</Lon></Lat><Lon>139.9</Lon>", "139.8",
                "35.8139.8"},
        PntCase{"LatInsideTheLon", "<Lon>139.8<Lat>35.8</Lat></Lon><Lat>35.9</Lat>", "139.835.8",
                "35.8"},
        PntCase{"OtherNamespace",
                "<Lon xmlns=\"urn:other\">139.5</Lon><Lat xmlns=\"urn:other\">35.5</Lat>", "139.5",
                "35.5"},
        PntCase{"Prefixed",
                "<g:Lon xmlns:g=\"urn:g\">139.6</g:Lon><g:Lat xmlns:g=\"urn:g\">35.6</g:Lat>",
                "139.6", "35.6"}),
    [](const ::testing::TestParamInfo<PntCase>& info) { return info.param.name; });

// A missing Pnts element and an empty one are both successful calls with zero points. The absence
// shows later, when index 0 is asked for and the getter reports its own error.
TEST_F(InvokeReading, NoPointsElementLeavesNoPoints) {
  for (const std::string& dist_calc : {std::string(), std::string("<Pnts/>")}) {
    SCOPED_TRACE(dist_calc);
    ASSERT_EQ(Call(dist_calc), 1);
    EXPECT_EQ(NVX_RVWS_GetPntsCount(), 0);
    Pnt out{};
    EXPECT_EQ(NVX_RVWS_GetPnt(&out, 0), 0);
    EXPECT_EQ(ReadLastError(), Failure(1512, u8"Pntがありません"));
  }
}

// ---------------------------------------------------------------------------
// Route nodes and toll-road sections.

TEST_F(InvokeReading, RouteNodesAndTollSectionsAreReadWhole) {
  // Two nodes and three sections are sent in one answer; the unequal counts would expose a mix-up
  // between the two lists.
  std::vector<Rn> rns = {SampleRn(1), SampleRn(2)};
  std::vector<Trd> trds = {SampleTrd(1), SampleTrd(2), SampleTrd(3)};
  ASSERT_EQ(Call(List("Rns", "Rn", rns) + List("Trds", "Trd", trds)), 1);
  ASSERT_EQ(NVX_RVWS_GetRnsCount(), 2);
  for (int i = 0; i < 2; ++i) {
    Rn out{};
    ASSERT_EQ(NVX_RVWS_GetRn(&out, i), 1);
    EXPECT_EQ(Describe(out), Describe(rns[i]));
  }
  ASSERT_EQ(NVX_RVWS_GetTrdsCount(), 3);
  for (int i = 0; i < 3; ++i) {
    Trd out{};
    ASSERT_EQ(NVX_RVWS_GetTrd(&out, i), 1);
    EXPECT_EQ(Describe(out), Describe(trds[i]));
  }
}

// ---------------------------------------------------------------------------
// The network description.

TEST_F(InvokeReading, OneNetworkDescriptionIsRead) {
  ASSERT_EQ(Call(Record("NWInfo", ChildrenOf(SampleNWInfo()))), 1);
  NWInfo out{};
  ASSERT_EQ(NVX_RVWS_GetNWInfo(&out), 1);
  EXPECT_EQ(Describe(out), Describe(SampleNWInfo()));
}

TEST_F(InvokeReading, TwoNetworkDescriptionsFail) {
  // NWInfo is a single record and not a list, so a second sibling makes the whole answer fail,
  // even when both are complete and identical. Nothing of the first one is kept either.
  std::string one = Record("NWInfo", ChildrenOf(SampleNWInfo()));
  EXPECT_EQ(Call(one + one), 0);
  EXPECT_EQ(ReadLastError(), kInvokeFailed);
  NWInfo out{};
  EXPECT_EQ(NVX_RVWS_GetNWInfo(&out), 0);
}

TEST_F(InvokeReading, NetworkWithEmptyFolderCountsAsAbsent) {
  // The Folder element is present but empty, so the rule that every child must exist is met and
  // the call succeeds. The getter then gives the same error 1811 as when no NWInfo was sent at
  // all.
  ASSERT_EQ(Call(Record("NWInfo", With(ChildrenOf(SampleNWInfo()), "Folder", ""))), 1);
  NWInfo out{};
  EXPECT_EQ(NVX_RVWS_GetNWInfo(&out), 0);
  EXPECT_EQ(ReadLastError(), Failure(1811, u8"NWInfo取得に失敗しました"));
}

TEST_F(InvokeReading, NoNetworkElementLeavesNone) {
  ASSERT_EQ(Call(""), 1);
  NWInfo out{};
  EXPECT_EQ(NVX_RVWS_GetNWInfo(&out), 0);
  EXPECT_EQ(ReadLastError(), Failure(1811, u8"NWInfo取得に失敗しました"));
}

TEST_F(InvokeReading, NetworkFlagsAndIdentifiers) {
  // A text containing "true" gives 1; otherwise the leading number is taken as it stands. So "5"
  // stays 5 and " -3" stays -3, which means the fields are not limited to 0 and 1. "True" has
  // neither, and gives 0.
  struct {
    const char* text;
    int32_t value;
  } flags[] = {{"true", 1}, {"xtruex", 1}, {"false", 0}, {"True", 0},
               {"5", 5},    {" -3", -3},   {"", 0},      {"1", 1}};
  for (const auto& f : flags) {
    SCOPED_TRACE(f.text);
    Children children =
        With(With(ChildrenOf(SampleNWInfo()), "IsDetailExist", f.text), "IsTollExist", f.text);
    ASSERT_EQ(Call(Record("NWInfo", children)), 1);
    NWInfo out{};
    ASSERT_EQ(NVX_RVWS_GetNWInfo(&out), 1);
    EXPECT_EQ(out.IsDetailExist, f.value);
    EXPECT_EQ(out.IsTollExist, f.value);
  }
  // Identifiers as received: braces neither added nor removed.
  for (const char* id : {"{ABC-1}", "ABC-2", "{ABC-3", ""}) {
    SCOPED_TRACE(id);
    Children children = With(With(ChildrenOf(SampleNWInfo()), "NWID", id), "NWID_WithoutSpeed",
                             std::string(id) + "x");
    ASSERT_EQ(Call(Record("NWInfo", children)), 1);
    NWInfo out{};
    ASSERT_EQ(NVX_RVWS_GetNWInfo(&out), 1);
    EXPECT_STREQ(out.NWID, id);
    EXPECT_EQ(std::string(out.NWID_WithoutSpeed), std::string(id) + "x");
  }
}

// ---------------------------------------------------------------------------
// Stored texts: at most W-2 bytes, never half a double-byte character,
// converted to code page 932 with '?' for what it lacks.

struct TextCase {
  const char* name;
  std::string (*answer)(const std::string& text);  // DistCalc content
  std::string (*read)();                           // the stored field
  std::string text;                                // UTF-8
  std::string expected;                            // code page 932
};

std::string LocWith(const char* child, const std::string& text) {
  return Element("Locs", Record("Loc", With(ChildrenOf(SampleLoc(1)), child, text)));
}
// Reads the field at a byte offset as a terminated string, so the offset must belong to a char
// array member of Loc. A failed read returns a visible marker that matches none of the expected
// texts.
std::string StoredLoc(std::size_t offset) {
  Loc out{};
  if (NVX_RVWS_GetLoc(&out, 0) != 1) return "<no location>";
  return reinterpret_cast<const char*>(&out) + offset;
}
std::string NWInfoWith(const char* child, const std::string& text) {
  return Record("NWInfo", With(ChildrenOf(SampleNWInfo()), child, text));
}
std::string StoredNWInfo(std::size_t offset) {
  NWInfo out{};
  if (NVX_RVWS_GetNWInfo(&out) != 1) return "<no network>";
  return reinterpret_cast<const char*>(&out) + offset;
}

// The constants from here on are templates for one field each. Name, text and expected value stay
// empty until Text fills them in. The lambdas become plain function pointers and therefore cannot
// capture.
const TextCase kLocNode{"", [](const std::string& t) { return LocWith("Node", t); },
                        [] { return StoredLoc(offsetof(Loc, Node)); }, "", ""};
const TextCase kLocLon{"", [](const std::string& t) { return LocWith("Lon", t); },
                       [] { return StoredLoc(offsetof(Loc, Lon)); }, "", ""};
const TextCase kLocTag{"", [](const std::string& t) { return LocWith("Tag", t); },
                       [] { return StoredLoc(offsetof(Loc, Tag)); }, "", ""};
const TextCase kFolder{"", [](const std::string& t) { return NWInfoWith("Folder", t); },
                       [] { return StoredNWInfo(offsetof(NWInfo, Folder)); }, "", ""};
const TextCase kNote{"", [](const std::string& t) { return NWInfoWith("Note", t); },
                     [] { return StoredNWInfo(offsetof(NWInfo, Note)); }, "", ""};
const TextCase kRnName{"",
                       [](const std::string& t) {
                         return Element("Rns",
                                        Record("Rn", With(ChildrenOf(SampleRn(1)), "Name", t)));
                       },
                       [] {
                         Rn out{};
                         return NVX_RVWS_GetRn(&out, 0) == 1 ? std::string(out.Name) : "<no node>";
                       },
                       "", ""};
const TextCase kTrdInRdName{
    "",
    [](const std::string& t) {
      return Element("Trds", Record("Trd", With(ChildrenOf(SampleTrd(1)), "InRdName", t)));
    },
    [] {
      Trd out{};
      return NVX_RVWS_GetTrd(&out, 0) == 1 ? std::string(out.InRdName) : "<no section>";
    },
    "", ""};
// The point carries just a Lat, which is enough because the children of a Pnt are optional. The
// other templates have to start from a complete sample record, or the call would fail before any
// text is stored.
const TextCase kPntLat{"",
                       [](const std::string& t) {
                         return Element("Pnts", Record("Pnt", {{"Lat", t}}));
                       },
                       [] {
                         Pnt out{};
                         return NVX_RVWS_GetPnt(&out, 0) == 1 ? std::string(out.Lat) : "<no point>";
                       },
                       "", ""};
const TextCase kStartNode{
    "",
    [](const std::string& t) {
      return Record("Param", With(ChildrenOf(SampleParam()), "CalcArea_StartNode", t));
    },
    [] {
      Param out{};
      return NVX_RVWS_GetParam(&out) == 1 ? std::string(out.CalcArea_StartNode) : "<no param>";
    },
    "", ""};

// Copies the field template and fills in the three open members; the shared constant stays
// unchanged, so one field can serve several cases.
TextCase Text(const char* name, const TextCase& field, std::string text, std::string expected) {
  TextCase c = field;
  c.name = name;
  c.text = std::move(text);
  c.expected = std::move(expected);
  return c;
}

// With a limit of W-2, a 32-byte field keeps 30 bytes, which is 15 kanji. "a" plus 16 kanji keeps
// 1 + 14 * 2 = 29 bytes, since a 15th would need 31. Half-width kana take one byte each in code
// page 932, so 30 fit. The emoji becomes a single '?', and the accented letter becomes '?' too,
// not a plain "e".
std::vector<TextCase> TextCases() {
  const std::string kanji = u8"漢";
  return {
      Text("LonOf40Bytes", kLocLon, std::string(40, '1'), std::string(30, '1')),
      Text("LonOf31Bytes", kLocLon, std::string(31, '1'), std::string(30, '1')),
      Text("LonOf30Bytes", kLocLon, std::string(30, '1'), std::string(30, '1')),
      Text("FolderOf300Bytes", kFolder, std::string(300, 'f'), std::string(258, 'f')),
      Text("NoteOf300Bytes", kNote, std::string(300, 'n'), std::string(254, 'n')),
      Text("TagOf200Bytes", kLocTag, std::string(200, 't'), std::string(126, 't')),
      Text("NodeOf16Kanji", kLocNode, Repeat(kanji, 16), Sjis(Repeat(kanji, 15))),
      Text("NodeOf15Kanji", kLocNode, Repeat(kanji, 15), Sjis(Repeat(kanji, 15))),
      Text("NodeCutInsideAKanji", kLocNode, "a" + Repeat(kanji, 16), "a" + Sjis(Repeat(kanji, 14))),
      Text("NodeOfHalfWidthKana", kLocNode, Repeat(u8"ｱ", 40), Sjis(Repeat(u8"ｱ", 30))),
      Text("RnNameOf40Kanji", kRnName, Repeat(kanji, 40), Sjis(Repeat(kanji, 31))),
      Text("TrdRoadNameCut", kTrdInRdName, "a" + Repeat(kanji, 40), "a" + Sjis(Repeat(kanji, 30))),
      Text("PntLatOf40Bytes", kPntLat, std::string(40, '3'), std::string(30, '3')),
      Text("StartNodeOf40Bytes", kStartNode, std::string(40, 's'), std::string(30, 's')),
      Text("Japanese", kLocTag, u8"東京都千代田区", Sjis(u8"東京都千代田区")),
      Text("CharacterOutsideCodePage", kLocTag, u8"a\U0001F600b", "a?b"),
      Text("AccentedLetter", kLocTag, u8"caf\u00e9", "caf?"),
      Text("PredefinedEntities", kLocTag, "a&lt;b&amp;c&#x41;", "a<b&cA"),
      Text("NestedMarkup", kLocTag, "a<b>b<c>c</c></b>d", "abcd"),
      Text("Empty", kLocTag, "", ""),
  };
}

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class InvokeStoredText : public InvokeReading, public ::testing::WithParamInterface<TextCase> {};

TEST_P(InvokeStoredText, KeepsAtMostWidthLessTwoBytes) {
  const TextCase& c = GetParam();
  ASSERT_EQ(Call(c.answer(c.text)), 1) << NVX_KPWS_LastErrorCode();
  // Both sides are escaped so that a character cut in half, or a stray control byte, shows up
  // legibly in the failure output.
  EXPECT_EQ(Escaped(c.read()), Escaped(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Fields, InvokeStoredText, ::testing::ValuesIn(TextCases()),
                         [](const ::testing::TestParamInfo<TextCase>& info) {
                           return info.param.name;
                         });

// ---------------------------------------------------------------------------
// Numbers.

TEST_F(InvokeReading, NumbersTakeTheLeadingDecimal) {
  // Reading stops at the first character that does not continue the number, so "3.9" gives 3, and
  // a text with no leading number gives 0 without failing the call. Values out of range are
  // clamped and do not wrap: 2147483648, one above INT_MAX, reads as INT_MAX.
  struct {
    const char* text;
    int32_t value;
  } cases[] = {{"12abc", 12},
               {" -7", -7},
               {"+5", 5},
               {"", 0},
               {"abc", 0},
               {"3.9", 3},
               {"007", 7},
               {"2147483647", INT_MAX},
               {"2147483648", INT_MAX},
               {"99999999999", INT_MAX},
               {"-2147483648", INT_MIN},
               {"-99999999999", INT_MIN}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_EQ(NVX_RVWS_ClearLocs(), 1);
    // The same text goes into a Loc and a Trd field in one answer, to show that both records
    // follow one number rule.
    ASSERT_EQ(Call(LocWith("Time", c.text) +
                   Element("Trds", Record("Trd", With(ChildrenOf(SampleTrd(1)), "Dist", c.text)))),
              1);
    Loc loc{};
    ASSERT_EQ(NVX_RVWS_GetLoc(&loc, 0), 1);
    EXPECT_EQ(loc.Time, c.value);
    Trd trd{};
    ASSERT_EQ(NVX_RVWS_GetTrd(&trd, 0), 1);
    EXPECT_EQ(trd.Dist, c.value);
  }
}

// ---------------------------------------------------------------------------
// What a call leaves behind.

// Results of an earlier call are cleared before every call; locations stay
// when the answer carries none.
TEST_F(InvokeReading, ResultsOfAnEarlierCallAreCleared) {
  std::string full = List("Locs", "Loc", std::vector<Loc>{SampleLoc(1), SampleLoc(2)}) +
                     List("Pnts", "Pnt", std::vector<Pnt>{SamplePnt(1)}) +
                     List("Rns", "Rn", std::vector<Rn>{SampleRn(1)}) +
                     List("Trds", "Trd", std::vector<Trd>{SampleTrd(1)}) +
                     Record("NWInfo", ChildrenOf(SampleNWInfo()));
  ASSERT_EQ(Call(full), 1);
  ASSERT_EQ(NVX_RVWS_GetPntsCount(), 1);
  ASSERT_EQ(NVX_RVWS_GetRnsCount(), 1);
  ASSERT_EQ(NVX_RVWS_GetTrdsCount(), 1);

  // The second answer succeeds but is empty, so the zero counts can only come from the clearing
  // and not from a failed call.
  ASSERT_EQ(Call(""), 1);
  EXPECT_EQ(NVX_RVWS_GetPntsCount(), 0);
  EXPECT_EQ(NVX_RVWS_GetRnsCount(), 0);
  EXPECT_EQ(NVX_RVWS_GetTrdsCount(), 0);
  NWInfo info{};
  EXPECT_EQ(NVX_RVWS_GetNWInfo(&info), 0);
  EXPECT_EQ(StoredLocs(), Described({SampleLoc(1), SampleLoc(2)}));
}

// A "false" answer is not read: the results stay empty and the locations
// and parameters stay as they were, whatever the answer carries.
TEST_F(InvokeReading, FalseAnswerLeavesResultsEmptyAndLocationsAsTheyWere) {
  AddLocs(1, 2);
  Param mine{};
  mine.Datum = 42;
  ASSERT_EQ(NVX_RVWS_SetParam(&mine), 1);
  // This first answer leaves a point and a network description behind but carries neither Locs nor
  // Param, so the caller's two locations and Datum 42 are still in place when the false answer
  // arrives.
  ASSERT_EQ(Call(List("Pnts", "Pnt", std::vector<Pnt>{SamplePnt(1)}) +
                 Record("NWInfo", ChildrenOf(SampleNWInfo()))),
            1);
  ASSERT_EQ(NVX_RVWS_GetPntsCount(), 1);

  // The values differ from those already stored: location 7 against 1 and 2, and two points
  // against one. A point count of 1 afterwards would mean the old results survived, and 2 that the
  // refused answer was read.
  std::string answer = Record("Param", ChildrenOf(SampleParam())) +
                       List("Locs", "Loc", std::vector<Loc>{SampleLoc(7)}) +
                       List("Pnts", "Pnt", std::vector<Pnt>{SamplePnt(2), SamplePnt(3)}) +
                       List("Rns", "Rn", std::vector<Rn>{SampleRn(1)}) +
                       List("Trds", "Trd", std::vector<Trd>{SampleTrd(1)}) +
                       Record("NWInfo", ChildrenOf(SampleNWInfo()));
  EXPECT_EQ(Call(answer, "false"), 0);
  EXPECT_EQ(ReadLastError(), kInvokeFailed);
  EXPECT_EQ(NVX_RVWS_GetPntsCount(), 0);
  EXPECT_EQ(NVX_RVWS_GetRnsCount(), 0);
  EXPECT_EQ(NVX_RVWS_GetTrdsCount(), 0);
  NWInfo info{};
  EXPECT_EQ(NVX_RVWS_GetNWInfo(&info), 0);
  EXPECT_EQ(StoredLocs(), Described({SampleLoc(1), SampleLoc(2)}));
  Param out{};
  ASSERT_EQ(NVX_RVWS_GetParam(&out), 1);
  // Compared with the caller's own struct: the Param record in the refused answer was complete and
  // would have replaced it under a true result.
  EXPECT_EQ(Describe(out), Describe(mine));
}

}  // namespace
