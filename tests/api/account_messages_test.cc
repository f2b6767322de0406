// The account information and the service messages of both services.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "support/geo_responses.h"
#include "support/result_text.h"
#include "support/soap_server.h"
#include "support/test_support.h"

namespace {

using kolvarin_test::Bytes;
using kolvarin_test::Failure;
using kolvarin_test::Field;
using kolvarin_test::FieldDifferences;
using kolvarin_test::Layout;
using kolvarin_test::ReadLastError;
using kolvarin_test::Sjis;
using kolvarin_test::SoapReply;
using kolvarin_test::SoapServer;
using namespace kolvarin_test::geo;

// ---------------------------------------------------------------------------
// Account information.

const char kUserInformationFailed[] = "UserInfomation取得に失敗しました";

// The UserInformation element every request is expected to carry: empty texts and zero numbers.
// The tests fill the caller's record with 0xA5 bytes before the call, so comparing the body with
// this constant also proves that nothing of that record is sent.
const char kUserInformationPlaceholder[] =
    "<UserInformation><MemberKind></MemberKind><ExpiryDate></ExpiryDate>"
    "<CalcInterval>0</CalcInterval><CalcRouteMaxLocs>0</CalcRouteMaxLocs>"
    "<CalcOptRouteMaxLocs>0</CalcOptRouteMaxLocs><CalcAreaMaxTime>0</CalcAreaMaxTime>"
    "<CalcAreaMaxDist>0</CalcAreaMaxDist><CalcAreaMaxLocs>0</CalcAreaMaxLocs>"
    "<GeoMaxAddressLevel>0</GeoMaxAddressLevel><GeoInterval>0</GeoInterval>"
    "<GeoEnumInterval>0</GeoEnumInterval><GeoMaxLocs>0</GeoMaxLocs>"
    "<CalcCount>0</CalcCount><MaxCalcCount>0</MaxCalcCount><GeoCount>0</GeoCount>"
    "<MaxGeoCount>0</MaxGeoCount><Expand_I32_1>0</Expand_I32_1>"
    "<Expand_I32_2>0</Expand_I32_2><Expand_I32_3>0</Expand_I32_3>"
    "<Expand_I32_4>0</Expand_I32_4><Expand_Str_1></Expand_Str_1>"
    "<Expand_Str_2></Expand_Str_2><Expand_Str_3></Expand_Str_3>"
    "<Expand_Str_4></Expand_Str_4></UserInformation>";

// The member name serves twice, as the field's place in the struct and as the name Expected()
// looks up, so it has to match the element name in SampleChildren().
#define UI_FIELD(kind, member) KOLVARIN_TEST_FIELD(kind, UserInformation, member)
// Lets a mismatch be reported by field instead of by raw byte. The reserved field has no child in
// SampleChildren(), so Expected() leaves its bytes at the pattern and a call that clears them is
// noticed.
const Layout kUserInformationLayout = {
    UI_FIELD(kText, MemberKind),
    UI_FIELD(kText, ExpiryDate),
    UI_FIELD(kInt32, CalcInterval),
    UI_FIELD(kInt32, CalcRouteMaxLocs),
    UI_FIELD(kInt32, CalcOptRouteMaxLocs),
    UI_FIELD(kInt32, CalcAreaMaxTime),
    UI_FIELD(kInt32, CalcAreaMaxDist),
    UI_FIELD(kInt32, CalcAreaMaxLocs),
    UI_FIELD(kInt32, GeoMaxAddressLevel),
    UI_FIELD(kInt32, GeoInterval),
    UI_FIELD(kInt32, GeoEnumInterval),
    UI_FIELD(kInt32, GeoMaxLocs),
    UI_FIELD(kInt32, CalcCount),
    UI_FIELD(kInt32, MaxCalcCount),
    UI_FIELD(kInt32, GeoCount),
    UI_FIELD(kInt32, MaxGeoCount),
    UI_FIELD(kReserved, Reserved),
    UI_FIELD(kInt32, Expand_I32_1),
    UI_FIELD(kInt32, Expand_I32_2),
    UI_FIELD(kInt32, Expand_I32_3),
    UI_FIELD(kInt32, Expand_I32_4),
    UI_FIELD(kText, Expand_Str_1),
    UI_FIELD(kText, Expand_Str_2),
    UI_FIELD(kText, Expand_Str_3),
    UI_FIELD(kText, Expand_Str_4),
};
#undef UI_FIELD

// One child of the answer: the element text, and the field it lands in.
struct InfoChild {
  // Compared with the names in kUserInformationLayout; a name not found there adds nothing to the
  // expected record.
  const char* name;
  std::string text;  // UTF-8
  // Selects how Expected() writes the child: true for a terminated Shift_JIS text, false for a
  // 32-bit number in the byte order of the machine.
  bool is_text;
};

// The numbers all differ, so two fields that were swapped cannot cancel out, and they include
// negative values and the largest int32. The empty last text shows that a terminator is written
// even when there is nothing to copy. ExpiryDate must stay at index 1, because
// LongExpiryDateKeeps62Bytes replaces it by position.
std::vector<InfoChild> SampleChildren() {
  return {{"MemberKind", "正会員", true},
          {"ExpiryDate", "2031/12/31", true},
          {"CalcInterval", "11", false},
          {"CalcRouteMaxLocs", "12", false},
          {"CalcOptRouteMaxLocs", "-13", false},
          {"CalcAreaMaxTime", "14", false},
          {"CalcAreaMaxDist", "15", false},
          {"CalcAreaMaxLocs", "16", false},
          {"GeoMaxAddressLevel", "17", false},
          {"GeoInterval", "18", false},
          {"GeoEnumInterval", "19", false},
          {"GeoMaxLocs", "20", false},
          {"CalcCount", "21", false},
          {"MaxCalcCount", "22", false},
          {"GeoCount", "23", false},
          {"MaxGeoCount", "24", false},
          {"Expand_I32_1", "25", false},
          {"Expand_I32_2", "-26", false},
          {"Expand_I32_3", "27", false},
          {"Expand_I32_4", "2147483647", false},
          {"Expand_Str_1", "拡張1", true},
          {"Expand_Str_2", "e2", true},
          {"Expand_Str_3", "e3", true},
          {"Expand_Str_4", "", true}};
}

// The children go out in the order of the vector, so a test that drops or edits one changes just
// that element of the answer.
std::string UserInformationAnswer(const std::string& result,
                                  const std::vector<InfoChild>& children) {
  std::string inner;
  for (const InfoChild& c : children) inner += Element(c.name, c.text);
  return Answer("GetUserInformation2", kAdminNs, result, Element("UserInformation", inner));
}

// What a record filled with `pattern` reads after the children are written
// into it: each text followed by its terminator and with byte W-2 of its
// field set to NUL, each number, nothing else.
std::string Expected(const UserInformation& pattern, const std::vector<InfoChild>& children) {
  // Starts from the record as it was before the call; whatever no child overwrites therefore has
  // to come back unchanged.
  std::string image = Bytes(pattern);
  for (const InfoChild& c : children) {
    const Field* field = nullptr;
    for (const Field& f : kUserInformationLayout) {
      if (f.name == c.name) field = &f;
    }
    if (field == nullptr) continue;
    if (c.is_text) {
      std::string text = Sjis(c.text);
      // Room is kept for the terminator and for one more byte that is never written. For the 64
      // bytes of ExpiryDate a text of 70 bytes is cut to 62, its NUL lands on byte 62, and byte 63
      // keeps the pattern.
      if (text.size() > field->width - 2) text.resize(field->width - 2);
      image.replace(field->offset, text.size() + 1, text + '\0');
      // Needed for short texts too: after "e2" the field holds the two letters, a NUL at byte 2,
      // pattern bytes, a NUL at byte W-2, and the pattern again in its last byte. For a text that
      // was cut, this is the terminator itself.
      image[field->offset + field->width - 2] = '\0';
    } else {
      int32_t value = static_cast<int32_t>(std::stol(c.text));
      image.replace(field->offset, sizeof value,
                    std::string(reinterpret_cast<const char*>(&value), sizeof value));
    }
  }
  return image;
}

class UserInformationTest : public ::testing::Test {
 protected:
  // The server is a member and so already runs when its address goes into the identity. The record
  // gets a nonzero pattern, and a copy of it is kept as the starting point for Expected() and for
  // the checks that nothing changed.
  void SetUp() override {
    BoundWaits();
    env_ =
        MakeEnviron(admin_.Url("/RVAdmin/Admin.asmx"), "admin-user", "uuid-a", "admin.host", 8081);
    ASSERT_EQ(NVX_RVWS_SetEnviron(&env_), 1);
    std::memset(&record_, 0xA5, sizeof record_);
    pattern_ = record_;
  }

  // A new server for each test, so request counts start at zero and an answer left unused by one
  // test cannot reach the next.
  SoapServer admin_;
  Environ env_{};
  UserInformation record_;
  UserInformation pattern_;
};

// The argument is checked before the exchange: the call fails with its usual code, and the server
// sees no request at all.
TEST_F(UserInformationTest, NullRecordFailsWithoutSending) {
  EXPECT_EQ(NVX_RVWS_GetUserInformation(nullptr), 0);
  EXPECT_EQ(ReadLastError(), Failure(3001, kUserInformationFailed));
  EXPECT_EQ(admin_.RequestCount(), 0u);
}

// Checks both directions of one successful call. The request count is asserted first, because
// Body(0) and Head(0) are meaningful only if a request arrived.
TEST_F(UserInformationTest, SendsThePlaceholderAndWritesOnlyWhatTheAnswerCarries) {
  admin_.Push(SoapReply(UserInformationAnswer("true", SampleChildren())));
  ASSERT_EQ(NVX_RVWS_GetUserInformation(&record_), 1);

  ASSERT_EQ(admin_.RequestCount(), 1u);
  EXPECT_EQ(admin_.Body(0), Request("GetUserInformation2", kAdminNs, EnvironXml(env_, false),
                                    kUserInformationPlaceholder));
  EXPECT_NE(admin_.Head(0).find(SoapAction(kAdminNs, "GetUserInformation2")), std::string::npos);
  // This comparison comes first because its message names the fields that differ; the plain byte
  // comparison after it also covers bytes that belong to no field of the layout.
  EXPECT_EQ(FieldDifferences(kUserInformationLayout, Expected(pattern_, SampleChildren()),
                             Bytes(record_)),
            "");
  EXPECT_EQ(Bytes(record_), Expected(pattern_, SampleChildren()));
}

TEST_F(UserInformationTest, LongExpiryDateKeeps62Bytes) {
  std::vector<InfoChild> children = SampleChildren();
  // Index 1 is ExpiryDate in SampleChildren(). Seventy bytes are more than the 62 that fit.
  children[1].text = std::string(70, '9');
  admin_.Push(SoapReply(UserInformationAnswer("true", children)));
  ASSERT_EQ(NVX_RVWS_GetUserInformation(&record_), 1);
  EXPECT_EQ(std::string(record_.ExpiryDate, 62), std::string(62, '9'));
  EXPECT_EQ(record_.ExpiryDate[62], '\0');
  // The cast matters where char is signed: there 0xA5 reads as -91 and would never equal 0xA5 as
  // an int.
  EXPECT_EQ(static_cast<unsigned char>(record_.ExpiryDate[63]), 0xA5);
}

// Texts of every length, into the text fields of a record that held other
// bytes.
class UserInformationText : public UserInformationTest,
                            public ::testing::WithParamInterface<kolvarin_test::ResultTextCase> {};

TEST_P(UserInformationText, SetsByteWMinus2AndKeepsTheRest) {
  // The length is chosen for the width of MemberKind, and the same text goes into Expand_Str_3;
  // each field is then judged by its own size.
  std::string text = GetParam().text(sizeof record_.MemberKind);
  std::vector<InfoChild> children = SampleChildren();
  for (InfoChild& c : children) {
    // The names are C strings; without the conversion to std::string this would compare pointers.
    if (std::string(c.name) == "MemberKind" || std::string(c.name) == "Expand_Str_3") c.text = text;
  }
  admin_.Push(SoapReply(UserInformationAnswer("true", children)));
  ASSERT_EQ(NVX_RVWS_GetUserInformation(&record_), 1);
  {
    SCOPED_TRACE("MemberKind");
    kolvarin_test::ExpectResultText(record_.MemberKind, sizeof record_.MemberKind, '\xA5', text);
  }
  {
    SCOPED_TRACE("Expand_Str_3");
    kolvarin_test::ExpectResultText(record_.Expand_Str_3, sizeof record_.Expand_Str_3, '\xA5',
                                    text);
  }
}

INSTANTIATE_TEST_SUITE_P(Lengths, UserInformationText,
                         ::testing::ValuesIn(kolvarin_test::kResultTextCases));

// Answers that change nothing: 0 with 3001 and every byte as it was.
struct UserInformationFailure {
  // Also the suffix of the test name, so it may hold only letters and digits.
  const char* name;
  std::string body;
};

// Without a printer GoogleTest would dump the bytes of the struct; the name keeps a failure
// readable.
void PrintTo(const UserInformationFailure& c, std::ostream* os) { *os << c.name; }

class UserInformationRefused : public UserInformationTest,
                               public ::testing::WithParamInterface<UserInformationFailure> {};

// The record is compared as a whole with the pattern, so a call that wrote some children before it
// noticed the problem fails here.
TEST_P(UserInformationRefused, FailsWith3001AndLeavesTheRecord) {
  admin_.Push(BodyReply(GetParam().body));
  EXPECT_EQ(NVX_RVWS_GetUserInformation(&record_), 0);
  EXPECT_EQ(ReadLastError(), Failure(3001, kUserInformationFailed));
  EXPECT_EQ(Bytes(record_), Bytes(pattern_));
}

std::vector<InfoChild> WithoutMaxGeoCount() {
  std::vector<InfoChild> children = SampleChildren();
  for (auto it = children.begin(); it != children.end(); ++it) {
    if (std::string(it->name) == "MaxGeoCount") {
      // Erasing invalidates the iterator, so the loop has to end at once.
      children.erase(it);
      break;
    }
  }
  return children;
}

// Each answer has one defect only. ResultFalse carries a full set of children, so nothing but the
// result can stop it. ChildMissing lacks the sixteenth child while the fifteen before it are
// readable; passing therefore requires that nothing is written until every child has been found.
INSTANTIATE_TEST_SUITE_P(
    Answers, UserInformationRefused,
    ::testing::Values(
        UserInformationFailure{"ResultFalse",
                               SoapReply(UserInformationAnswer("false", SampleChildren())).body},
        UserInformationFailure{"ChildMissing",
                               SoapReply(UserInformationAnswer("true", WithoutMaxGeoCount())).body},
        UserInformationFailure{"NotXml", kNotXml}),
    [](const ::testing::TestParamInfo<UserInformationFailure>& info) {
      return std::string(info.param.name);
    });

// A refused connection is reported with the call's own code 3001. The service messages below
// differ: they pass the transport's error on.
TEST_F(UserInformationTest, ExchangeFailureGives3001) {
  RefusingEndpoint refusing;
  Environ env = MakeEnviron(refusing.Url(), "u", "i", "h", 1);
  ASSERT_EQ(NVX_RVWS_SetEnviron(&env), 1);
  EXPECT_EQ(NVX_RVWS_GetUserInformation(&record_), 0);
  EXPECT_EQ(ReadLastError(), Failure(3001, kUserInformationFailed));
  EXPECT_EQ(Bytes(record_), Bytes(pattern_));
}

// ---------------------------------------------------------------------------
// Service messages of the distance and the geocoding service.

struct MessageService {
  const char* name;
  // The exported function under test; both services share this signature, which lets one set of
  // tests run for the two of them.
  int (*get)(int, char*);
  // Names the request element, the answer element and the SOAP action alike.
  const char* op;
  const char* ns;
  int code;
  const char* message;
  bool geocoding;  // asked with the geocoding identity
};

void PrintTo(const MessageService& s, std::ostream* os) { *os << s.name; }

class ServiceMessage : public ::testing::TestWithParam<MessageService> {
 protected:
  // Both identities are set, each to its own server, so a request sent with the wrong one shows up
  // at other() instead of being lost. The buffer is filled with a nonzero byte, which makes a
  // missing terminator or an extra write visible.
  void SetUp() override {
    BoundWaits();
    rv_env_ = MakeEnviron(rv_.Url("/RVWS/Service.asmx"), "rv-user", "uuid-r", "rv.host", 8082);
    geo_env_ = MakeEnviron(geo_.Url("/KPWS/Service.asmx"), "geo-user", "uuid-g", "geo.host", 8083);
    ASSERT_EQ(NVX_RVWS_SetEnviron(&rv_env_), 1);
    ASSERT_EQ(NVX_RVWS_SetGeoEnviron(&geo_env_), 1);
    std::memset(out_, 0x7E, sizeof out_);
  }

  SoapServer& target() { return GetParam().geocoding ? geo_ : rv_; }
  SoapServer& other() { return GetParam().geocoding ? rv_ : geo_; }
  const Environ& target_env() const { return GetParam().geocoding ? geo_env_ : rv_env_; }

  // The text is placed in the XML as it stands, so a test has to escape it beforehand, as in
  // "&amp;" for an ampersand.
  void PushMessage(const std::string& text) {
    target().Push(SoapReply(Answer(GetParam().op, GetParam().ns, text, "")));
  }
  int Get(int number) { return GetParam().get(number, out_); }

  SoapServer rv_;
  SoapServer geo_;
  Environ rv_env_{};
  Environ geo_env_{};
  char out_[512];
};

// The requests of both servers are added up, since a message must go to neither of them when there
// is nowhere to write it.
TEST_P(ServiceMessage, NullOutFailsWithoutSending) {
  EXPECT_EQ(GetParam().get(1, nullptr), 0);
  EXPECT_EQ(ReadLastError(), Failure(GetParam().code, GetParam().message));
  EXPECT_EQ(rv_.RequestCount() + geo_.RequestCount(), 0u);
}

// The negative number shows that the value is passed on without a range check. The entities in the
// answer have to come back as plain characters, and the text as Shift_JIS.
TEST_P(ServiceMessage, SendsTheNumberWithTheHostAndCopiesTheText) {
  PushMessage("ご案内 &amp; &lt;お知らせ&gt;");
  ASSERT_EQ(Get(-3), 1);
  EXPECT_EQ(std::string(out_), Sjis("ご案内 & <お知らせ>"));

  EXPECT_EQ(other().RequestCount(), 0u);
  ASSERT_EQ(target().RequestCount(), 1u);
  EXPECT_EQ(target().Body(0), Request(GetParam().op, GetParam().ns, EnvironXml(target_env(), true),
                                      "<MsgNumber>-3</MsgNumber>"));
  EXPECT_NE(target().Head(0).find(SoapAction(GetParam().ns, GetParam().op)), std::string::npos)
      << target().Head(0);
}

// The first byte was 0x7E before the call, so a NUL here was written by it.
TEST_P(ServiceMessage, EmptyMessageGivesEmptyText) {
  PushMessage("");
  ASSERT_EQ(Get(0), 1);
  EXPECT_EQ(out_[0], '\0');
}

// Of 600 bytes 510 are kept, the NUL goes to index 510, and the last byte of the 512 stays as it
// was.
TEST_P(ServiceMessage, LongMessageIsCutAt510Bytes) {
  PushMessage(std::string(600, 'm'));
  ASSERT_EQ(Get(7), 1);
  EXPECT_EQ(std::string(out_, 510), std::string(510, 'm'));
  EXPECT_EQ(out_[510], '\0');
  EXPECT_EQ(out_[511], 0x7E) << "the byte after the terminator was written";
}

// In Shift_JIS the first kana would take bytes 509 and 510, but only indexes 0 to 509 may hold
// text. The character is dropped whole and 509 bytes remain, instead of 510 ending in half a
// character.
TEST_P(ServiceMessage, CutNeverSplitsADoubleByteCharacter) {
  PushMessage(std::string(509, 'm') + "あい");
  ASSERT_EQ(Get(7), 1);
  EXPECT_EQ(std::strlen(out_), 509u);
}

// The working identity is copied and only its address changed, then set again through the setter
// that belongs to the service.
TEST_P(ServiceMessage, ExchangeFailureGivesTheTransportCode) {
  RefusingEndpoint refusing;
  Environ env = target_env();
  kolvarin_test::SetText(env.WSURL, refusing.Url());
  ASSERT_EQ(GetParam().geocoding ? NVX_RVWS_SetGeoEnviron(&env) : NVX_RVWS_SetEnviron(&env), 1);
  EXPECT_EQ(Get(1), 0);
  EXPECT_EQ(ReadLastError(), ConnectionRefused());
}

// Three ways to be unreadable: no XML at all, a response element without its result, and a
// well-formed answer to an operation of another name. Each must give the service's own code,
// unlike a failed connection.
TEST_P(ServiceMessage, UnreadableAnswerGivesTheServiceCode) {
  const std::string op = GetParam().op;
  const std::string bodies[] = {
      kNotXml,
      SoapReply("<" + op + "Response xmlns=\"" + GetParam().ns + "\"></" + op + "Response>").body,
      SoapReply(Answer(op + "X", GetParam().ns, "text", "")).body,
  };
  for (const std::string& body : bodies) {
    SCOPED_TRACE(body);
    target().Push(BodyReply(body));
    EXPECT_EQ(Get(1), 0);
    EXPECT_EQ(ReadLastError(), Failure(GetParam().code, GetParam().message));
  }
}

// The two rows differ in function, operation, namespace, code and text; the last value decides
// which identity and which server the fixture expects to be used.
INSTANTIATE_TEST_SUITE_P(
    Services, ServiceMessage,
    ::testing::Values(MessageService{"RVWS", NVX_RVWS_GetRVWSMessage, "GetRVWSMessage", kRvwsNs,
                                     4501, "RVWSMessage取得に失敗しました", false},
                      MessageService{"KPWS", NVX_KPWS_GetKPWSMessage, "GetKPWSMessage", kKpwsNs,
                                     4502, "KPWSMessage取得に失敗しました", true}),
    [](const ::testing::TestParamInfo<MessageService>& info) {
      return std::string(info.param.name);
    });

}  // namespace
