// Discovery through the administration service: the usable networks, the
// distance server of a network and the geocoding server.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "support/geo_responses.h"
#include "support/soap_server.h"
#include "support/test_support.h"

namespace {

using kolvarin_test::Bytes;
using kolvarin_test::Failure;
using kolvarin_test::LastError;
using kolvarin_test::ReadLastError;
using kolvarin_test::Reply;
using kolvarin_test::SetText;
using kolvarin_test::Sjis;
using kolvarin_test::SoapReply;
using kolvarin_test::SoapServer;
using namespace kolvarin_test::geo;

// Exercises the discovery calls against local SOAP servers: a test queues an answer, makes the
// call, then checks the return value, the last error, the request that arrived and the identity
// left in force. The fixtures build on one another. The base one points the distance identity at
// one server, the next adds a second server for an answer to name, and the last gives geocoding an
// identity and a server of its own. Separate servers matter because their request counts show
// which identity a call used. Answers have to be queued before the call that consumes them.
const char kCountFailed[] = "GetUsableNWInfosCount実行中に例外[]が発生しました";
const char kInfoFailed[] = "GetUsableNWInfo実行中に例外[]が発生しました";
const char kRVServerFailed[] = "GetUsableRVServer実行中に例外[]が発生しました";
const char kGeoServerFailed[] = "GetUsableGeoServerに失敗しました";

// The count request is compared with a hundred copies of this text as a whole, so the element
// order, the lower-case flags and the braces around the ids all have to match.
const char kPlaceholderNWInfo[] =
    "<NWInfo><Folder></Folder><Note></Note><IsDetailExist>false</IsDetailExist>"
    "<IsTollExist>false</IsTollExist>"
    "<NWID>{00000000-0000-0000-0000-000000000000}</NWID>"
    "<NWID_WithoutSpeed>{00000000-0000-0000-0000-000000000000}</NWID_WithoutSpeed>"
    "</NWInfo>";

// One network as the service describes it (texts as UTF-8 element text).
struct Network {
  // The flags are kept as text like the other fields, so a case controls exactly what stands in
  // the answer; RecordOf takes their integer values separately.
  std::string folder;
  std::string note;
  std::string detail;
  std::string toll;
  std::string id;
  std::string id_without_speed;
};

std::string NWInfoXml(const Network& n) {
  return "<NWInfo>" + Element("Folder", n.folder) + Element("Note", n.note) +
         Element("IsDetailExist", n.detail) + Element("IsTollExist", n.toll) +
         Element("NWID", n.id) + Element("NWID_WithoutSpeed", n.id_without_speed) + "</NWInfo>";
}

// An empty vector still produces an NWInfos element, which is how the case of a true result
// without networks is made.
std::string NWInfosAnswer(const std::string& result, const std::vector<Network>& networks) {
  std::string list;
  for (const Network& n : networks) list += NWInfoXml(n);
  return Answer("GetUsableNWInfos", kAdminNs, result, Element("NWInfos", list));
}

// The record a network's answer gives: every byte not carried is zero.
NWInfo RecordOf(const Network& n, int detail, int toll) {
  // Value initialisation zeroes the whole record, including what follows each text, because the
  // test compares records byte by byte and not field by field.
  NWInfo r{};
  // Folder and Note are converted by Sjis from the UTF-8 of the answer, while the two ids below
  // are copied unchanged.
  SetText(r.Folder, Sjis(n.folder));
  SetText(r.Note, Sjis(n.note));
  r.IsDetailExist = detail;
  r.IsTollExist = toll;
  SetText(r.NWID, n.id);
  SetText(r.NWID_WithoutSpeed, n.id_without_speed);
  return r;
}

// The two networks have opposite flags, so swapping detail with toll, or one record with the
// other, shows up. The Japanese note makes the text conversion count.
const Network kKanto{"Kanto", "関東の道路網", "true", "false", "1111-aaaa", "2222-bbbb"};
const Network kKansai{"Kansai", "note 2", "false", "true", "3333-cccc", "4444-dddd"};

class Discovery : public ::testing::Test {
 protected:
  void SetUp() override {
    BoundWaits();
    // Kept in a member because tests later compare the library's current identity and the identity
    // inside requests with it.
    env_ =
        MakeEnviron(admin_.Url("/RVAdmin/Admin.asmx"), "admin-user", "uuid-a", "admin.host", 8081);
    ASSERT_EQ(NVX_RVWS_SetEnviron(&env_), 1);
  }

  // A count that keeps kKanto and kKansai.
  void CountTwo() {
    // This uses up one request on admin_, so a test that counts requests afterwards starts from
    // one. A failed assertion here leaves this helper but not the test that called it.
    admin_.Push(SoapReply(NWInfosAnswer("true", {kKanto, kKansai})));
    ASSERT_EQ(NVX_RVWS_GetUsableNWInfosCount(), 2);
  }

  static void ExpectNoNetwork(int index) {
    // A refused read has to return 0 and also set 1061; this replaces the last error, so a caller
    // that cares about an earlier error must read it first.
    NWInfo out{};
    EXPECT_EQ(NVX_RVWS_GetUsableNWInfo(&out, index), 0) << "index " << index;
    EXPECT_EQ(ReadLastError(), Failure(1061, kInfoFailed)) << "index " << index;
  }

  SoapServer admin_;
  Environ env_{};
};

TEST_F(Discovery, CountSendsHundredPlaceholdersAndKeepsTheNetworks) {
  CountTwo();

  ASSERT_EQ(admin_.RequestCount(), 1u);
  std::string placeholders;
  // The request offers a hundred empty slots, the same number at which the library stops keeping
  // networks from an answer.
  for (int i = 0; i < 100; ++i) placeholders += kPlaceholderNWInfo;
  EXPECT_EQ(admin_.Body(0), Request("GetUsableNWInfos", kAdminNs, EnvironXml(env_, false),
                                    "<NWInfos>" + placeholders + "</NWInfos>"));
  EXPECT_NE(admin_.Head(0).find(SoapAction(kAdminNs, "GetUsableNWInfos")), std::string::npos)
      << admin_.Head(0);

  const NWInfo expected[] = {RecordOf(kKanto, 1, 0), RecordOf(kKansai, 0, 1)};
  for (int i = 0; i < 2; ++i) {
    NWInfo out;
    // Filling the record with a nonzero pattern proves that the call writes all of it: a byte left
    // alone would stay 0xEE where the expected record has zero.
    std::memset(&out, 0xEE, sizeof out);
    ASSERT_EQ(NVX_RVWS_GetUsableNWInfo(&out, i), 1) << "index " << i;
    EXPECT_EQ(Bytes(out), Bytes(expected[i])) << "index " << i;
  }
}

TEST_F(Discovery, CountAcceptsAResultThatContainsTrue) {
  // The result need not equal "true": the word inside a longer text is enough, and the network
  // that comes with it is kept.
  admin_.Push(SoapReply(NWInfosAnswer("result: true.", {kKansai})));
  EXPECT_EQ(NVX_RVWS_GetUsableNWInfosCount(), 1);
  NWInfo out{};
  ASSERT_EQ(NVX_RVWS_GetUsableNWInfo(&out, 0), 1);
  EXPECT_STREQ(out.Folder, "Kansai");
}

TEST_F(Discovery, CountKeepsTheFirstHundredNetworks) {
  std::vector<Network> networks;
  // Builds F0 to F100, one more than is kept. The count then reports 100, index 99 still gives
  // F99, and index 100 is refused, so it is the last network that is dropped.
  for (int i = 0; i < 101; ++i) {
    networks.push_back({"F" + std::to_string(i), "", "false", "false", "id", "id"});
  }
  admin_.Push(SoapReply(NWInfosAnswer("true", networks)));
  EXPECT_EQ(NVX_RVWS_GetUsableNWInfosCount(), 100);
  NWInfo out{};
  ASSERT_EQ(NVX_RVWS_GetUsableNWInfo(&out, 99), 1);
  EXPECT_STREQ(out.Folder, "F99");
  ExpectNoNetwork(100);
}

// No answer is queued and no count is made, so even index 0 is refused, with the same error as an
// index past the end.
TEST_F(Discovery, NoNetworkBeforeACount) { ExpectNoNetwork(0); }

TEST_F(Discovery, GetUsableNWInfoRejectsBadIndexAndNullOut) {
  CountTwo();
  // With two networks kept, the valid indexes are 0 and 1; 2 is the first past the end and -1
  // covers the other side.
  ExpectNoNetwork(2);
  ExpectNoNetwork(-1);
  // Index 0 is valid here, so the refusal can come from the null pointer alone.
  EXPECT_EQ(NVX_RVWS_GetUsableNWInfo(nullptr, 0), 0);
  EXPECT_EQ(ReadLastError(), Failure(1061, kInfoFailed));
}

// Answers the count cannot use: 0 with 1051, and the networks of an earlier
// count are gone.
struct CountFailureCase {
  // Becomes part of the test's name, so it must be unique in its table and use characters
  // GoogleTest accepts in names.
  const char* name;
  std::string body;  // the whole answer body
};

// GoogleTest finds this by argument type and prints the short name instead of the raw contents of
// the case.
void PrintTo(const CountFailureCase& c, std::ostream* os) { *os << c.name; }

class DiscoveryCountFailure : public Discovery,
                              public ::testing::WithParamInterface<CountFailureCase> {};

TEST_P(DiscoveryCountFailure, ReturnsZeroWith1051) {
  // Fills the list first; without it, the final check that index 0 is refused would not show that
  // the failed count dropped anything.
  CountTwo();
  admin_.Push(BodyReply(GetParam().body));
  EXPECT_EQ(NVX_RVWS_GetUsableNWInfosCount(), 0);
  // Has to come before ExpectNoNetwork, whose own failing read sets 1061 over this 1051.
  EXPECT_EQ(ReadLastError(), Failure(1051, kCountFailed));
  ExpectNoNetwork(0);
}

// Takes just the body text of a SOAP reply, so that enveloped answers and text that is not XML fit
// the same string field.
std::string Envelope(const std::string& inner) { return SoapReply(inner).body; }

// A true result with no networks counts as a failure, not as a successful count of zero. In the
// case that lacks a child, NWID_WithoutSpeed is absent, and that one incomplete network makes the
// whole answer unusable.
INSTANTIATE_TEST_SUITE_P(
    Answers, DiscoveryCountFailure,
    ::testing::Values(
        CountFailureCase{"TrueWithoutNetworks", Envelope(NWInfosAnswer("true", {}))},
        CountFailureCase{"ResultFalse", Envelope(NWInfosAnswer("false", {kKanto}))},
        CountFailureCase{
            "ResultMissing",
            Envelope("<GetUsableNWInfosResponse xmlns=\"" + std::string(kAdminNs) + "\"><NWInfos>" +
                     NWInfoXml(kKanto) + "</NWInfos></GetUsableNWInfosResponse>")},
        CountFailureCase{"OtherResponseElement",
                         Envelope(Answer("GetUsableRVServer", kAdminNs, "true",
                                         Element("NWInfos", NWInfoXml(kKanto))))},
        CountFailureCase{"NetworkLacksAChild",
                         Envelope(Answer("GetUsableNWInfos", kAdminNs, "true",
                                         "<NWInfos><NWInfo><Folder>F</Folder><Note></Note>"
                                         "<IsDetailExist>true</IsDetailExist>"
                                         "<IsTollExist>true</IsTollExist><NWID>x</NWID>"
                                         "</NWInfo></NWInfos>"))},
        CountFailureCase{"NotXml", kNotXml}),
    [](const ::testing::TestParamInfo<CountFailureCase>& info) {
      return std::string(info.param.name);
    });

TEST_F(Discovery, CountExchangeFailureReturnsMinusOneWithTheTransportCode) {
  // Gives the library two networks to lose, so that the last check means something.
  CountTwo();
  RefusingEndpoint refusing;
  Environ env = MakeEnviron(refusing.Url(), "u", "i", "h", 1);
  ASSERT_EQ(NVX_RVWS_SetEnviron(&env), 1);
  // A failed exchange returns -1 and leaves the transport's own error, whereas an answer that
  // arrives but cannot be used returns 0 with 1051. Both drop the networks kept before.
  EXPECT_EQ(NVX_RVWS_GetUsableNWInfosCount(), -1);
  EXPECT_EQ(ReadLastError(), ConnectionRefused());
  ExpectNoNetwork(0);
}

// ---------------------------------------------------------------------------
// The distance server of a network.

class RVServer : public Discovery {
 protected:
  RVServer() {
    // Runs before SetUp, but rv_ is already constructed and has its address. This identity is not
    // given to the library here; it reaches it through an answer.
    found_ = MakeEnviron(rv_.Url("/RVWS/Service.asmx"), "rv-user", "rv-uuid", "rv.host", 9090);
    // Folder and Note are filled on purpose: the request is expected to carry both empty, which
    // would prove nothing if they were empty here.
    SetText(network_.Folder, "Kanto");
    SetText(network_.Note, "a note");
    network_.IsDetailExist = 1;
    network_.IsTollExist = 7;
    SetText(network_.NWID, "1111-aaaa");
    SetText(network_.NWID_WithoutSpeed, "2222-bbbb");
  }

  static Environ Current() {
    Environ out{};
    NVX_RVWS_GetEnviron(&out);
    return out;
  }
  static Environ CurrentGeo() {
    Environ out{};
    NVX_RVWS_GetGeoEnviron(&out);
    return out;
  }

  // A server apart from admin_, so the request counts tell whether a call went to the old address
  // or the discovered one.
  SoapServer rv_;
  Environ found_{};
  NWInfo network_{};
};

// The integers go into the record passed to the library; the texts are what the request must then
// contain.
struct FlagCase {
  int detail;
  int toll;
  const char* detail_text;
  const char* toll_text;
};

void PrintTo(const FlagCase& c, std::ostream* os) { *os << c.detail << "/" << c.toll; }

class RVServerFlags : public RVServer, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(RVServerFlags, SendsTheNetworkAndSwitchesTheDistanceIdentity) {
  network_.IsDetailExist = GetParam().detail;
  network_.IsTollExist = GetParam().toll;
  admin_.Push(SoapReply(Answer("GetUsableRVServer", kAdminNs, "true", AnswerEnviron(found_))));
  ASSERT_EQ(NVX_RVWS_GetUsableRVServer(&network_), 1);

  ASSERT_EQ(admin_.RequestCount(), 1u);
  // The ids gain braces on the way out, so 1111-aaaa is sent as {1111-aaaa}, and the folder and
  // note set in the constructor are left out.
  EXPECT_EQ(
      admin_.Body(0),
      Request("GetUsableRVServer", kAdminNs, EnvironXml(env_, false),
              std::string("<NWInfo><Folder></Folder><Note></Note><IsDetailExist>") +
                  GetParam().detail_text + "</IsDetailExist><IsTollExist>" + GetParam().toll_text +
                  "</IsTollExist><NWID>{1111-aaaa}</NWID>"
                  "<NWID_WithoutSpeed>{2222-bbbb}</NWID_WithoutSpeed></NWInfo>"));
  EXPECT_NE(admin_.Head(0).find(SoapAction(kAdminNs, "GetUsableRVServer")), std::string::npos);

  EXPECT_EQ(Bytes(Current()), Bytes(found_));
  EXPECT_EQ(Bytes(CurrentGeo()), Bytes(env_)) << "the geocoding identity changed";

  // Later requests go to the discovered server, with its identity.
  rv_.Push(SoapReply(NWInfosAnswer("true", {kKanto})));
  EXPECT_EQ(NVX_RVWS_GetUsableNWInfosCount(), 1);
  // Still one, the discovery request itself: the count that followed did not go to the old server.
  EXPECT_EQ(admin_.RequestCount(), 1u);
  ASSERT_EQ(rv_.RequestCount(), 1u);
  EXPECT_NE(rv_.Body(0).find(EnvironXml(found_, false)), std::string::npos) << rv_.Body(0);
}

// The values 7 and -1 show that a nonzero flag other than 1 is also sent as true.
INSTANTIATE_TEST_SUITE_P(Flags, RVServerFlags,
                         ::testing::Values(FlagCase{1, 7, "true", "true"},
                                           FlagCase{0, 0, "false", "false"},
                                           FlagCase{-1, 0, "true", "false"}));

// A true result without an Environ element is a success that changes nothing, so a return of 1
// does not prove that the identity was switched.
TEST_F(RVServer, AnswerWithoutEnvironKeepsTheIdentity) {
  admin_.Push(SoapReply(Answer("GetUsableRVServer", kAdminNs, "true", "")));
  EXPECT_EQ(NVX_RVWS_GetUsableRVServer(&network_), 1);
  EXPECT_EQ(admin_.RequestCount(), 1u);
  EXPECT_EQ(Bytes(Current()), Bytes(env_));
}

TEST_F(RVServer, NullNetworkFailsWithoutSending) {
  EXPECT_EQ(NVX_RVWS_GetUsableRVServer(nullptr), 0);
  EXPECT_EQ(ReadLastError(), Failure(1071, kRVServerFailed));
  // The null pointer is caught before an exchange starts, so the server sees no request.
  EXPECT_EQ(admin_.RequestCount(), 0u);
}

struct ServerFailureCase {
  const char* name;
  bool refuse;       // the exchange fails
  std::string body;  // otherwise the whole answer body
};

// The operation name selects the response element, which lets both server calls share the table.
// The false result still carries a complete identity, so adopting it despite the result would be
// noticed; the second case leaves out Port.
std::vector<ServerFailureCase> ServerFailures(const std::string& op, const Environ& found) {
  return {
      {"ResultFalse", false, Envelope(Answer(op, kAdminNs, "false", AnswerEnviron(found)))},
      {"EnvironLacksPort", false,
       Envelope(Answer(op, kAdminNs, "true",
                       "<Environ><UserID>x</UserID><UUID>y</UUID><HWUID></HWUID>"
                       "<WSURL>http://127.0.0.1:1/</WSURL><Host>h</Host></Environ>"))},
      {"NotXml", false, kNotXml},
      {"ExchangeFails", true, ""},
  };
}

void PrintTo(const ServerFailureCase& c, std::ostream* os) { *os << c.name; }

std::string FailureName(const ::testing::TestParamInfo<ServerFailureCase>& info) {
  return info.param.name;
}

// A fixed identity for the failure tables (their cases are built before any
// server exists).
Environ StrayIdentity() {
  // Differs from the identities the fixtures set, so a wrongly adopted one fails the byte
  // comparison.
  return MakeEnviron("http://127.0.0.1:9/stray", "stray", "stray-uuid", "stray.host", 9);
}

class RVServerFailure : public RVServer, public ::testing::WithParamInterface<ServerFailureCase> {};

TEST_P(RVServerFailure, FailsWith1071AndKeepsTheIdentity) {
  RefusingEndpoint refusing;
  if (GetParam().refuse) {
    // Replaces env_ as well, because the check at the end compares the current identity with the
    // one set last.
    env_ = MakeEnviron(refusing.Url(), "admin-user", "uuid-a", "admin.host", 8081);
    ASSERT_EQ(NVX_RVWS_SetEnviron(&env_), 1);
  } else {
    admin_.Push(BodyReply(GetParam().body));
  }
  EXPECT_EQ(NVX_RVWS_GetUsableRVServer(&network_), 0);
  // A refused connection gives 1071 too, like an unusable answer; unlike the count, this call does
  // not pass on the transport's code.
  EXPECT_EQ(ReadLastError(), Failure(1071, kRVServerFailed));
  EXPECT_EQ(Bytes(Current()), Bytes(env_));
}

INSTANTIATE_TEST_SUITE_P(Answers, RVServerFailure,
                         ::testing::ValuesIn(ServerFailures("GetUsableRVServer", StrayIdentity())),
                         FailureName);

// ---------------------------------------------------------------------------
// The geocoding server.

class GeoServer : public RVServer {
 protected:
  void SetUp() override {
    // The base step comes first, as it fills env_ and sets the distance identity that these tests
    // expect to stay unchanged.
    RVServer::SetUp();
    geo_env_ = MakeEnviron(geo_.Url("/RVAdmin/Geo.asmx"), "geo-user", "uuid-g", "geo.host", 7070);
    ASSERT_EQ(NVX_RVWS_SetGeoEnviron(&geo_env_), 1);
  }

  SoapServer geo_;
  Environ geo_env_{};
};

TEST_F(GeoServer, AskedWithTheGeocodingIdentityAndReplacesItAlone) {
  geo_.Push(SoapReply(Answer("GetUsableGeoServer", kAdminNs, "true", AnswerEnviron(found_))));
  ASSERT_EQ(NVX_RVWS_GetUsableGeoServer(), 1);

  // The distance identity points at admin_, so a request there would mean that the wrong identity
  // was used.
  EXPECT_EQ(admin_.RequestCount(), 0u);
  ASSERT_EQ(geo_.RequestCount(), 1u);
  EXPECT_EQ(geo_.Body(0), Request("GetUsableGeoServer", kAdminNs, EnvironXml(geo_env_, false), ""));
  EXPECT_NE(geo_.Head(0).find(SoapAction(kAdminNs, "GetUsableGeoServer")), std::string::npos);

  EXPECT_EQ(Bytes(CurrentGeo()), Bytes(found_));
  EXPECT_EQ(Bytes(Current()), Bytes(env_)) << "the distance identity changed";

  // The geocoding service is now asked at the discovered server.
  rv_.Push(SoapReply(Answer("GetKPWSMessage", kKpwsNs, "hello", "")));
  char message[512] = {};
  EXPECT_EQ(NVX_KPWS_GetKPWSMessage(1, message), 1);
  // The message request reached the discovered server, while the count of geo_ below stays at the
  // single discovery request.
  EXPECT_EQ(rv_.RequestCount(), 1u);
  EXPECT_EQ(geo_.RequestCount(), 1u);
}

TEST_F(GeoServer, AnswerWithoutEnvironKeepsTheIdentity) {
  geo_.Push(SoapReply(Answer("GetUsableGeoServer", kAdminNs, "true", "")));
  EXPECT_EQ(NVX_RVWS_GetUsableGeoServer(), 1);
  EXPECT_EQ(geo_.RequestCount(), 1u);
  EXPECT_EQ(Bytes(CurrentGeo()), Bytes(geo_env_));
}

class GeoServerFailure : public GeoServer,
                         public ::testing::WithParamInterface<ServerFailureCase> {};

TEST_P(GeoServerFailure, FailsWith2001AndKeepsBothIdentities) {
  RefusingEndpoint refusing;
  if (GetParam().refuse) {
    // Only the geocoding identity moves to the refusing address; the distance identity stays on
    // admin_ and is checked at the end.
    geo_env_ = MakeEnviron(refusing.Url(), "geo-user", "uuid-g", "geo.host", 7070);
    ASSERT_EQ(NVX_RVWS_SetGeoEnviron(&geo_env_), 1);
  } else {
    geo_.Push(BodyReply(GetParam().body));
  }
  // This covers the refused connection as well: the call returns 0 with 2001, not the transport's
  // code.
  EXPECT_EQ(NVX_RVWS_GetUsableGeoServer(), 0);
  EXPECT_EQ(ReadLastError(), Failure(2001, kGeoServerFailed));
  EXPECT_EQ(Bytes(CurrentGeo()), Bytes(geo_env_));
  EXPECT_EQ(Bytes(Current()), Bytes(env_));
}

INSTANTIATE_TEST_SUITE_P(Answers, GeoServerFailure,
                         ::testing::ValuesIn(ServerFailures("GetUsableGeoServer", StrayIdentity())),
                         FailureName);

}  // namespace
