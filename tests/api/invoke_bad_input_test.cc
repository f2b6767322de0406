// Answers of the generic distance command (NVX_RVWS_Invoke) that no service
// should send: broken or hostile documents, huge texts, and no answer at
// all.  Each must fail cleanly (or, where stated, be read safely), and the
// library must go on working afterwards.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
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
using kolvarin_test::Reply;
using kolvarin_test::SoapReply;
using kolvarin_test::SoapServer;
using kolvarin_test::TempDir;
using namespace kolvarin_test::responses;

// Every failing call here is compared with this whole value, so both the code and the Japanese
// text must match.
const kolvarin_test::LastError kInvokeFailed = Failure(1111, u8"Invokeに失敗しました");

class InvokeBadInput : public ::testing::Test {
 protected:
  // ASSERT rather than EXPECT: when the server cannot be set, gtest skips the test body instead of
  // running it against some other address.
  void SetUp() override { ASSERT_EQ(UseServer(server_), 1); }

  // Queues the reply before the call, because the request is made and answered inside
  // NVX_RVWS_Invoke. The reply is taken by value so that a caller can move a huge body in. With
  // the default null message, the call is made without a result buffer.
  int CallWith(Reply reply, char* message = nullptr) {
    server_.Push(std::move(reply));
    // Leaves a different error behind, so that reading 1111 later proves that the Invoke below set
    // it and that it is no leftover.
    NVX_RVWS_GetEnviron(nullptr);  // another failure first: 1201
    return NVX_RVWS_Invoke("CALCROUTE", message);
  }

  // A good exchange after the bad one is read in full.
  void ExpectGoodCallWorks() {
    // Carries both a message and one record, so the call after a bad answer must get through the
    // text and the record list alike.
    server_.Push(InvokeReply("true", Element("ResultMessage", "ok") +
                                         List("Pnts", "Pnt", std::vector<Pnt>{SamplePnt(1)})));
    char message[256] = {};
    EXPECT_EQ(NVX_RVWS_Invoke("CALCROUTE", message), 1) << NVX_KPWS_LastErrorCode();
    EXPECT_STREQ(message, "ok");
    EXPECT_EQ(NVX_RVWS_GetPntsCount(), 1);
  }

  // gtest builds a new fixture for each test, so replies left unread in one test cannot reach the
  // next.
  SoapServer server_;
};

// Wraps core in depth elements of the same name: Nest("x", 2, "1") gives <x><x>1</x></x>. The
// depth must not be negative, since it is converted to an unsigned size for the reserve.
std::string Nest(const std::string& name, int depth, const std::string& core) {
  std::string open = "<" + name + ">";
  std::string close = "</" + name + ">";
  std::string out;
  out.reserve(depth * (open.size() + close.size()) + core.size());
  for (int i = 0; i < depth; ++i) out += open;
  out += core;
  for (int i = 0; i < depth; ++i) out += close;
  return out;
}

// With the name "x" this depth makes 700,000 bytes of tags, small as a download but ruinous for a
// reader that spends much stack on each level.
constexpr int kDeep = 100000;

// ---------------------------------------------------------------------------
// Bodies that are no SOAP answer at all.

struct BadBody {
  // Becomes part of the gtest test name, so it must be unique in the list and hold only letters,
  // digits and underscores.
  const char* name;
  Reply reply;
};

// Works on its own copy of the reply and changes only the content type; the body stays as it was
// given.
Reply WithType(Reply reply, const char* type) {
  reply.content_type = type;
  return reply;
}

std::vector<BadBody> BadBodies() {
  // A well-formed answer from which the truncated, doubled and trailing-text cases are cut, so
  // each of them differs from a readable answer in one respect only.
  std::string good = SoapReply(InvokeAnswer("true", "")).body;
  return {
      {"Unclosed", BodyReply(EnvelopeBody("<InvokeServiceResponse><InvokeServiceResult>true"
                                          "</InvokeServiceResult>"))},
      {"MismatchedTags", BodyReply(EnvelopeBody("<InvokeServiceResponse><InvokeServiceResult>true"
                                                "</InvokeServiceResponse></InvokeServiceResult>"))},
      {"Truncated", BodyReply(good.substr(0, good.size() / 2))},
      // A whole answer followed by more: not one document.
      {"TwoRootElements", BodyReply(good + good.substr(good.find("<soap:Envelope")))},
      {"TextAfterTheEnvelope", BodyReply(good + "trailing text")},
      {"EmptyBody", BodyReply("")},
      {"OnlyDeclaration", BodyReply("<?xml version=\"1.0\" encoding=\"utf-8\"?>")},
      {"PlainText", WithType(BodyReply("Service temporarily unavailable"), "text/plain")},
      {"HtmlErrorPage",
       WithType(BodyReply("<html><head><title>Error</title></head><body><h1>500 Internal "
                          "Server Error</h1><p>Try again later.</p></body></html>"),
                "text/html")},
      {"HtmlWithVoidElements",
       WithType(BodyReply("<!DOCTYPE html><html><body>Error<br><hr></body></html>"), "text/html")},
      {"BinaryBytes", BodyReply(std::string("\x00\xFF\xFE\x01<\x80\x81>", 9))},
      {"DeepNestingNeverClosed", BodyReply("<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"" +
                                           std::string(kSoapNamespace) + "\"><soap:Body>" +
                                           [] {
                                             // 300,000 bytes of opening tags and no closing one:
                                             // when the input ends, 100,000 elements are still
                                             // open, besides the envelope and its body.
                                             std::string s;
                                             for (int i = 0; i < kDeep; ++i) s += "<a>";
                                             return s;
                                           }())},
  };
}

// gtest finds this by argument-dependent lookup and prints the name in its messages; otherwise it
// would dump the raw bytes of the struct.
void PrintTo(const BadBody& c, std::ostream* os) { *os << c.name; }

// InvokeBadInput already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class InvokeBadBody : public InvokeBadInput, public ::testing::WithParamInterface<BadBody> {};

TEST_P(InvokeBadBody, FailsAndLeavesTheLibraryUsable) {
  char message[256] = "before";
  EXPECT_EQ(CallWith(GetParam().reply, message), 0);
  EXPECT_EQ(ReadLastError(), kInvokeFailed);
  // A failed call must leave the caller's buffer as it was, neither emptied nor partly written.
  EXPECT_STREQ(message, "before");
  ExpectGoodCallWorks();
}

// ValuesIn copies the cases out of the temporary vector, so they outlive the call to BadBodies.
INSTANTIATE_TEST_SUITE_P(Bodies, InvokeBadBody, ::testing::ValuesIn(BadBodies()),
                         [](const ::testing::TestParamInfo<BadBody>& info) {
                           return info.param.name;
                         });

// ---------------------------------------------------------------------------
// A body that is not UTF-8: it may fail or be read with '?' for the bad
// bytes, but nothing else.

TEST_F(InvokeBadInput, Latin1BytesFailOrBecomeQuestionMarks) {
  // In UTF-8 the byte E9 opens a three-byte sequence, but here the text ends right after it, so
  // the sequence is never completed.
  Loc loc = SampleLoc(1);
  Put(loc.Node, "Jos\xE9");
  std::string dist_calc =
      Element("ResultMessage", "caf\xE9 cr\xE8me") + List("Locs", "Loc", std::vector<Loc>{loc});
  char message[256] = {};
  int rc = CallWith(InvokeReply("true", dist_calc), message);
  if (rc == 0) {
    EXPECT_EQ(ReadLastError(), kInvokeFailed);
  } else {
    EXPECT_EQ(rc, 1);
    // One '?' stands for each bad byte and the valid character after it is kept: E8 followed by
    // "me" reads "?me", not "?" alone.
    EXPECT_STREQ(message, "caf? cr?me");
    Loc out{};
    ASSERT_EQ(NVX_RVWS_GetLoc(&out, 0), 1);
    EXPECT_STREQ(out.Node, "Jos?");
  }
  ExpectGoodCallWorks();
}

// ---------------------------------------------------------------------------
// 100 MB in one element text: read in bounded time and cut to its field.

long MaxRssKb() {
  // ru_maxrss is the peak of the whole process, in kilobytes on Linux. It never falls, so a
  // difference of two readings shows only growth beyond the earlier peak.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

struct HugeCase {
  const char* name;
  bool in_tag;  // in a location's Tag; otherwise in ResultMessage
};

void PrintTo(const HugeCase& c, std::ostream* os) { *os << c.name; }

class InvokeHugeText : public InvokeBadInput, public ::testing::WithParamInterface<HugeCase> {};

TEST_P(InvokeHugeText, IsCutAndReadInBoundedTime) {
  constexpr std::size_t kHuge = 100u * 1024 * 1024;
  const bool in_tag = GetParam().in_tag;
  std::string before_text;
  std::string after_text;
  if (in_tag) {
    // The "@" marks where the huge text goes. "<Tag>" has five characters, so adding 5 to its
    // position lands on the marker, which the two substr calls then leave out.
    std::string loc = Record("Loc", With(ChildrenOf(SampleLoc(1)), "Tag", "@"));
    std::size_t at = loc.find("<Tag>@") + 5;
    before_text = "<Locs>" + loc.substr(0, at);
    after_text = loc.substr(at + 1) + "</Locs>";
  } else {
    before_text = "<ResultMessage>";
    after_text = "</ResultMessage>";
  }
  std::string envelope = EnvelopeBody(InvokeAnswer("true", "@"));
  // Same splice one level up: "<DistCalc>" has ten characters, so at is the index of the marker
  // inside DistCalc.
  std::size_t at = envelope.find("<DistCalc>@") + 10;
  std::string prefix = envelope.substr(0, at) + before_text;
  std::string suffix = after_text + envelope.substr(at + 1);
  // Counts the body alone, without the HTTP head, as Content-Length requires.
  std::size_t length = prefix.size() + kHuge + suffix.size();

  // The whole answer written as it stands, so that the server keeps one copy.
  Reply reply;
  // The body of this reply holds the status line and headers too, which is why they are written
  // out by hand below.
  reply.kind = Reply::Kind::kRaw;
  std::string head =
      "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\n"
      "Content-Length: " +
      std::to_string(length) + "\r\n\r\n";
  // Reserving the full size first keeps the large append from reallocating, which would hold two
  // big buffers at once and raise the peak measured later.
  reply.body.reserve(head.size() + length);
  reply.body += head;
  reply.body += prefix;
  reply.body.append(kHuge, 'x');
  reply.body += suffix;

  // Taken after the reply is built, so its own 100 MB is already in the baseline and the growth is
  // that of the exchange.
  long rss_before = MaxRssKb();
  auto start = std::chrono::steady_clock::now();
  char message[256] = "before";
  // Moved, since a copy would add another 100 MB to the measured growth.
  int rc = CallWith(std::move(reply), message);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  long rss_growth_kb = MaxRssKb() - rss_before;

  ASSERT_EQ(rc, 1) << NVX_KPWS_LastErrorCode();
  EXPECT_LT(seconds, 20.0);
  // Ten times the text: 10 * 104,857,600 / 1024 = 1,024,000 KB.
  EXPECT_LT(rss_growth_kb, static_cast<long>(10 * kHuge / 1024));
  if (in_tag) {
    Loc out{};
    ASSERT_EQ(NVX_RVWS_GetLoc(&out, 0), 1);
    EXPECT_EQ(std::string(out.Tag), std::string(126, 'x'));
    // The other fields of the record must survive the cut in Tag.
    EXPECT_STREQ(out.Node, SampleLoc(1).Node);
    // This answer has no ResultMessage, so the buffer keeps its old content even though the call
    // succeeds.
    EXPECT_STREQ(message, "before");
  } else {
    // The text is cut to 254 characters, although the buffer has 256 bytes.
    EXPECT_EQ(std::string(message), std::string(254, 'x'));
  }
  ExpectGoodCallWorks();
}

INSTANTIATE_TEST_SUITE_P(Places, InvokeHugeText,
                         ::testing::Values(HugeCase{"ResultMessage", false},
                                           HugeCase{"LocTag", true}),
                         [](const ::testing::TestParamInfo<HugeCase>& info) {
                           return info.param.name;
                         });

// ---------------------------------------------------------------------------
// 100,000 levels of nesting inside DistCalc.  Where a record then lacks its
// children the call fails; elsewhere the document may be refused as too
// deep, or read correctly - never a crash.

TEST_F(InvokeBadInput, DeepNestingInsideALocationFails) {
  // The location holds only the nested x elements with "1" at the bottom and none of its own
  // fields, so even a reader that copes with the depth must fail.
  std::string dist_calc = Element("Locs", Element("Loc", Nest("x", kDeep, "1")));
  EXPECT_EQ(CallWith(InvokeReply("true", dist_calc)), 0);
  EXPECT_EQ(ReadLastError(), kInvokeFailed);
  ExpectGoodCallWorks();
}

struct DeepCase {
  const char* name;
  std::string dist_calc;
  const char* message;  // expected when the call is read
  const char* pnt_lon;  // expected Lon of the single point, or null for none
};

void PrintTo(const DeepCase& c, std::ostream* os) { *os << c.name; }

class InvokeDeepNesting : public InvokeBadInput, public ::testing::WithParamInterface<DeepCase> {};

// Accepts two outcomes, refusal with the usual error or a fully correct reading. A success with a
// wrong message or wrong points fails the test.
TEST_P(InvokeDeepNesting, FailsOrReadsCorrectly) {
  const DeepCase& c = GetParam();
  char message[256] = {};
  int rc = CallWith(InvokeReply("true", c.dist_calc), message);
  if (rc == 0) {
    EXPECT_EQ(ReadLastError(), kInvokeFailed);
  } else {
    EXPECT_EQ(rc, 1);
    EXPECT_STREQ(message, c.message);
    if (c.pnt_lon == nullptr) {
      EXPECT_EQ(NVX_RVWS_GetPntsCount(), 0);
    } else {
      // ASSERT, because reading point 0 makes sense only when there is one.
      ASSERT_EQ(NVX_RVWS_GetPntsCount(), 1);
      Pnt out{};
      ASSERT_EQ(NVX_RVWS_GetPnt(&out, 0), 1);
      EXPECT_STREQ(out.Lon, c.pnt_lon);
    }
  }
  ExpectGoodCallWorks();
}

// The expected values show how nested content counts: text at any depth joins the message in
// document order, giving "abc", and a Lon 100,000 levels below its Pnt is still found as that
// point's Lon.
INSTANTIATE_TEST_SUITE_P(
    Places, InvokeDeepNesting,
    ::testing::Values(
        DeepCase{"BesideTheRecords", Element("ResultMessage", "m") + Nest("x", kDeep, "deep"), "m",
                 nullptr},
        DeepCase{"InsideTheMessage", Element("ResultMessage", "a" + Nest("x", kDeep, "b") + "c"),
                 "abc", nullptr},
        DeepCase{"InsideAPoint",
                 Element("ResultMessage", "m") +
                     Element("Pnts", Element("Pnt", Nest("x", kDeep, "<Lon>139.9</Lon>"))),
                 "m", "139.9"}),
    [](const ::testing::TestParamInfo<DeepCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Document type declarations: entities are never expanded, external ones
// never fetched.

struct DoctypeCase {
  const char* name;
  std::string doctype;  // with %s for the secret file's URL
  // Placed both in ResultMessage and in a location's Tag, so the two ways of reading text are
  // checked alike.
  std::string reference;
};

void PrintTo(const DoctypeCase& c, std::ostream* os) { *os << c.name; }

class InvokeDoctype : public InvokeBadInput, public ::testing::WithParamInterface<DoctypeCase> {};

TEST_P(InvokeDoctype, EntitiesAreNotExpanded) {
  const DoctypeCase& c = GetParam();
  TempDir dir;
  const std::string secret = "SECRET-FILE-CONTENT-7731";
  std::string path = dir.File("secret.txt");
  // The file really exists, and dir keeps it until the test ends, so a missing secret in the
  // output cannot be put down to a missing file.
  kolvarin_test::WriteFile(path, secret);
  std::string doctype = c.doctype;
  // Only the external cases have a slot; the others pass through unchanged.
  std::size_t slot = doctype.find("%s");
  if (slot != std::string::npos) doctype.replace(slot, 2, "file://" + path);

  Loc loc = SampleLoc(1);
  std::string dist_calc = Element("ResultMessage", "[" + c.reference + "]") +
                          Element("Locs", Record("Loc", With(ChildrenOf(loc), "Tag", c.reference)));
  char message[256] = {};
  auto start = std::chrono::steady_clock::now();
  int rc = CallWith(BodyReply(EnvelopeBody(InvokeAnswer("true", dist_calc), doctype)), message);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Full expansion of the nested case would make g a million copies of "LAUGH", 5,000,000
  // characters, since each of the six levels above a multiplies by ten.
  EXPECT_LT(seconds, 10.0);
  if (rc == 0) {
    EXPECT_EQ(ReadLastError(), kInvokeFailed);
  } else {
    EXPECT_EQ(rc, 1);
    std::string text = message;
    EXPECT_EQ(text.find(secret), std::string::npos) << text;
    EXPECT_EQ(text.find("EXPANDED"), std::string::npos) << text;
    // Looks for the doubled word because each declared level repeats the one below it ten times,
    // so any expansion puts two copies side by side.
    EXPECT_EQ(text.find("LAUGHLAUGH"), std::string::npos) << text;
    Loc out{};
    ASSERT_EQ(NVX_RVWS_GetLoc(&out, 0), 1);
    std::string tag = out.Tag;
    EXPECT_EQ(tag.find(secret), std::string::npos) << tag;
    EXPECT_EQ(tag.find("EXPANDED"), std::string::npos) << tag;
    EXPECT_EQ(tag.find("LAUGHLAUGH"), std::string::npos) << tag;
  }
  ExpectGoodCallWorks();
}

INSTANTIATE_TEST_SUITE_P(
    Declarations, InvokeDoctype,
    ::testing::Values(
        DoctypeCase{"InternalEntity", "<!DOCTYPE soap:Envelope [<!ENTITY e \"EXPANDED\">]>", "&e;"},
        DoctypeCase{"ExternalEntity", "<!DOCTYPE soap:Envelope [<!ENTITY f SYSTEM \"%s\">]>",
                    "&f;"},
        DoctypeCase{"ExternalSubset", "<!DOCTYPE soap:Envelope SYSTEM \"%s\">", "&g;"},
        DoctypeCase{"NestedExpansion",
                    "<!DOCTYPE soap:Envelope [<!ENTITY a \"LAUGH\">"
                    "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                    "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                    "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
                    "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
                    "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">"
                    "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">]>",
                    "&g;"}),
    [](const ::testing::TestParamInfo<DoctypeCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// No answer: the server's port is closed.

TEST_F(InvokeBadInput, ClosedPortFails) {
  // The inner block destroys the server while its URL lives on, which yields an address that was
  // valid a moment ago and now has no listener.
  std::string url;
  {
    SoapServer gone;
    url = gone.Url();
  }
  Environ env{};
  // Starts from the settings in force, so that WSURL is the only one that changes.
  ASSERT_EQ(NVX_RVWS_GetEnviron(&env), 1);
  Put(env.WSURL, url);
  ASSERT_EQ(NVX_RVWS_SetEnviron(&env), 1);
  char message[256] = "before";
  // Done by hand instead of through CallWith, which would queue a reply on server_ that this call
  // never fetches and the good call below could receive.
  NVX_RVWS_GetEnviron(nullptr);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(NVX_RVWS_Invoke("CALCROUTE", message), 0);
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 10.0);
  EXPECT_EQ(ReadLastError(), kInvokeFailed);
  EXPECT_STREQ(message, "before");

  // The environment still names the closed port, so it must be pointed back at server_ before the
  // good call.
  ASSERT_EQ(UseServer(server_), 1);
  ExpectGoodCallWorks();
}

}  // namespace
