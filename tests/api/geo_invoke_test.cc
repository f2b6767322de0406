// The generic geocoding command end to end: the request it posts, how it
// reads the answer into the item table and the data-set description, and
// what a refused or unreadable answer leaves.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "support/geo_responses.h"
#include "support/soap_server.h"
#include "support/test_support.h"

namespace {

using kolvarin_test::Failure;
using kolvarin_test::ReadLastError;
using kolvarin_test::SetText;
using kolvarin_test::Sjis;
using kolvarin_test::SoapReply;
using kolvarin_test::SoapServer;
using kolvarin_test::Utf8FromSjis;
using namespace kolvarin_test::geo;

const char kInvokeFailed[] = "Invokeに失敗しました";

// One item of an answer (UTF-8 element texts).
struct AnsweredItem {
  // The numbers are kept as text too, so a test can answer with a value that does not fit the
  // record's field, such as "70000".
  std::string search, level, upper, lower, code, address, rest, kana, katakana, zip, lon, lat, tag;
};

std::string ItemXml(const AnsweredItem& a) {
  return "<GeoItem>" + Element("SearchString", a.search) + Element("ResultLevel", a.level) +
         Element("UpperLevel", a.upper) + Element("LowerLevel", a.lower) +
         Element("ResultCode", a.code) + Element("ResultAddress", a.address) +
         Element("ResultRestAddress", a.rest) + Element("ResultKana", a.kana) +
         Element("ResultKataKana", a.katakana) + Element("ResultZip", a.zip) +
         Element("Lon", a.lon) + Element("Lat", a.lat) + Element("Tag", a.tag) + "</GeoItem>";
}

// Each field gets its own value so that swapped fields show up. Sample(2) has levels 12, -2 and
// 22, code "13102", zip "105-0002", Lon "139.72" and Tag "tag-2"; the negative upper level also
// checks that the sign survives.
AnsweredItem Sample(int i) {
  std::string n = std::to_string(i);
  return {"東京都港区" + n,   std::to_string(10 + i),
          std::to_string(-i), std::to_string(20 + i),
          "1310" + n,         "港区" + n,
          "芝公園" + n,       "みなと" + n,
          "ミナト" + n,       "105-000" + n,
          "139.7" + n,        "35.6" + n,
          "tag-" + n};
}

// The fields of an item in one line, texts as UTF-8.
std::string Describe(const GeoItem& g) {
  auto text = [](const char* field, std::size_t width) {
    // strnlen stops at the field's width, so a field filled to its last byte without a terminator
    // is not read past its end.
    return Utf8FromSjis(std::string(field, strnlen(field, width)));
  };
  // The labels and their order must match the overload for AnsweredItem exactly, since the tests
  // compare the two results as plain strings.
  return "SearchString=" + text(g.SearchString, sizeof g.SearchString) +
         " ResultLevel=" + std::to_string(g.ResultLevel) +
         " UpperLevel=" + std::to_string(g.UpperLevel) +
         " LowerLevel=" + std::to_string(g.LowerLevel) +
         " ResultCode=" + text(g.ResultCode, sizeof g.ResultCode) +
         " ResultAddress=" + text(g.ResultAddress, sizeof g.ResultAddress) +
         " ResultRestAddress=" + text(g.ResultRestAddress, sizeof g.ResultRestAddress) +
         " ResultKana=" + text(g.ResultKana, sizeof g.ResultKana) +
         " ResultKataKana=" + text(g.ResultKataKana, sizeof g.ResultKataKana) +
         " ResultZip=" + text(g.ResultZip, sizeof g.ResultZip) +
         " Lon=" + text(g.Lon, sizeof g.Lon) + " Lat=" + text(g.Lat, sizeof g.Lat) +
         " Tag=" + text(g.Tag, sizeof g.Tag);
}

std::string Describe(const AnsweredItem& a) {
  // Levels go in as the text of the answer, so an expected item must hold the number as
  // std::to_string would print it after the record has stored it.
  return "SearchString=" + a.search + " ResultLevel=" + a.level + " UpperLevel=" + a.upper +
         " LowerLevel=" + a.lower + " ResultCode=" + a.code + " ResultAddress=" + a.address +
         " ResultRestAddress=" + a.rest + " ResultKana=" + a.kana +
         " ResultKataKana=" + a.katakana + " ResultZip=" + a.zip + " Lon=" + a.lon +
         " Lat=" + a.lat + " Tag=" + a.tag;
}

// The item table, described.
std::vector<std::string> Table() {
  std::vector<std::string> out;
  int count = NVX_RVWS_GetGeoItemsCount();
  for (int i = 0; i < count; ++i) {
    GeoItem item{};
    // The result is not checked here: item starts zeroed, so a read that fails without filling it
    // yields a description with empty texts, which does not match an expected sample.
    NVX_RVWS_GetGeoItem(&item, i);
    out.push_back(Describe(item));
  }
  return out;
}

std::string GeoInfoNow() {
  GeoInfo info{};
  // A failed read records an error of its own (2911 when there is no data set), so a test that
  // checks the last error of a command must do so before calling this.
  if (NVX_RVWS_GetGeoInfo(&info) != 1) return "none";
  return Utf8FromSjis(info.Folder) + "|" + Utf8FromSjis(info.Note) + "|" + info.GeoID;
}

// Builds the response of the generic command. geo_info is finished XML, and an empty string leaves
// the GeoInfo element out altogether, which the command treats differently from a new data set.
std::string InvokeAnswer(const std::string& result, const std::string& message,
                         const std::vector<AnsweredItem>& items, const std::string& geo_info) {
  std::string list;
  for (const AnsweredItem& a : items) list += ItemXml(a);
  return Answer("InvokeService", kKpwsNs, result,
                "<KPWSGeoCommand>" + Element("ResultMessage", message) + Element("GeoItems", list) +
                    geo_info + "</KPWSGeoCommand>");
}

GeoItem MakeItem(const std::string& search, int level, int upper, int lower,
                 const std::string& tag) {
  GeoItem g{};
  SetText(g.SearchString, search);
  g.ResultLevel = static_cast<int16_t>(level);
  g.UpperLevel = static_cast<int16_t>(upper);
  g.LowerLevel = static_cast<int16_t>(lower);
  // A leftover result from an earlier command. The request test expects an empty ResultCode, which
  // shows that old results are not sent back to the service.
  SetText(g.ResultCode, "old-code");
  SetText(g.Tag, tag);
  return g;
}

class GeoInvokeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BoundWaits();
    // env_ is a member because the request test later builds the expected environment XML from the
    // same values.
    env_ = MakeEnviron(server_.Url("/KPWS/Service.asmx"), "geo-user", "uuid-g", "geo.host", 8084);
    ASSERT_EQ(NVX_RVWS_SetEnviron(&env_), 1);
    // The tests count on an empty table, since AddItems checks the exact count after every
    // addition.
    NVX_RVWS_ClearGeoItems();
    GeoParam param{};
    param.Datum = 1;
    param.CoordinateFormat = 2;
    param.AddressLevel = 3;
    param.SearchFlag = 4;
    // The ampersand has to arrive as &amp; in the request, and the Shift_JIS text as UTF-8.
    SetText(param.SearchEnumString, Sjis("東京都&"));
    ASSERT_EQ(NVX_RVWS_SetGeoParam(&param), 1);
    // Filling the buffer with 0x7E lets tests tell bytes the command wrote from bytes it left
    // alone, even when it writes an empty message.
    std::memset(message_, 0x7E, sizeof message_);
  }

  void AddItems(int n) {
    for (int i = 0; i < n; ++i) {
      GeoItem g = MakeItem("item" + std::to_string(i), i, 0, 0, "");
      // AddGeoItem returns the new count, so i + 1 also proves that the table was empty at the
      // start. A failed ASSERT leaves only this helper; the calling test goes on.
      ASSERT_EQ(NVX_RVWS_AddGeoItem(&g), i + 1);
    }
  }

  // A successful command that leaves items Sample(1), Sample(2) and the data
  // set "Folder1".
  void Establish() {
    AddItems(2);
    server_.Push(SoapReply(InvokeAnswer("true", "ok", {Sample(1), Sample(2)},
                                        GeoInfoXml("Folder1", "注記1", "GEO-1"))));
    // The null message pointer is deliberate: the caller may decline the message and the command
    // still succeeds. This is the server's request 0, so a test's own command after Establish is
    // request 1.
    ASSERT_EQ(NVX_RVWS_GeoInvoke("GEOCODE", nullptr), 1);
    ASSERT_EQ(GeoInfoNow(), "Folder1|注記1|GEO-1");
  }

  SoapServer server_;
  Environ env_{};
  char message_[256];
};

TEST_F(GeoInvokeTest, NullCommandFailsWithMinusOne) {
  // A missing command gives -1, while a refused or failed exchange gives 0; both record 2111. The
  // request count shows that the check comes before any traffic.
  EXPECT_EQ(NVX_RVWS_GeoInvoke(nullptr, message_), -1);
  EXPECT_EQ(ReadLastError(), Failure(2111, kInvokeFailed));
  EXPECT_EQ(server_.RequestCount(), 0u);
}

TEST_F(GeoInvokeTest, RequestCarriesTheParametersAndTheItems) {
  GeoItem first = MakeItem(Sjis("東京都<港区>&1"), 5, -2, 7, "t&1");
  GeoItem second = MakeItem("osaka", 0, 0, 0, "");
  ASSERT_EQ(NVX_RVWS_AddGeoItem(&first), 1);
  ASSERT_EQ(NVX_RVWS_AddGeoItem(&second), 2);
  server_.Push(SoapReply(InvokeAnswer("true", "", {}, "")));
  // The return value is left unchecked, as only the posted request matters here; the answer merely
  // lets the exchange finish.
  NVX_RVWS_GeoInvoke("GEOCODE", message_);

  // The result fields are sent as empty elements, although both items carry "old-code" in
  // ResultCode.
  const std::string empty_results =
      "<ResultCode></ResultCode><ResultAddress></ResultAddress>"
      "<ResultRestAddress></ResultRestAddress><ResultKana></ResultKana>"
      "<ResultKataKana></ResultKataKana><ResultZip></ResultZip><Lon></Lon><Lat></Lat>";
  ASSERT_EQ(server_.RequestCount(), 1u);
  // The whole body is compared, which pins the element order as well as the values:
  // SearchEnumString comes before SearchFlag, and a nil GeoInfo closes the command. The first item
  // also checks escaping of <, > and & in SearchString and Tag, and the negative level -2.
  EXPECT_EQ(server_.Body(0),
            Request("InvokeService", kKpwsNs, EnvironXml(env_, true),
                    "<Param><Datum>1</Datum><CoordinateFormat>2</CoordinateFormat>"
                    "<AddressLevel>3</AddressLevel>"
                    "<SearchEnumString>東京都&amp;</SearchEnumString>"
                    "<SearchFlag>4</SearchFlag></Param><GeoItems>"
                    "<GeoItem><SearchString>東京都&lt;港区&gt;&amp;1</SearchString>"
                    "<ResultLevel>5</ResultLevel><UpperLevel>-2</UpperLevel>"
                    "<LowerLevel>7</LowerLevel>" +
                        empty_results +
                        "<Tag>t&amp;1</Tag></GeoItem>"
                        "<GeoItem><SearchString>osaka</SearchString>"
                        "<ResultLevel>0</ResultLevel><UpperLevel>0</UpperLevel>"
                        "<LowerLevel>0</LowerLevel>" +
                        empty_results +
                        "<Tag></Tag></GeoItem></GeoItems>"
                        "<GeoInfo xmlns=\"\" xsi:nil=\"true\"/></KPWSGeoCommand>",
                    "<KPWSGeoCommand><Command>GEOCODE</Command>"
                    "<ResultMessage></ResultMessage>"));
  EXPECT_NE(server_.Head(0).find(SoapAction(kKpwsNs, "InvokeService")), std::string::npos)
      << server_.Head(0);
}

TEST_F(GeoInvokeTest, AnswerFillsItemsGeoInfoAndMessage) {
  AddItems(2);
  AnsweredItem wide = Sample(2);
  wide.level = "70000";  // the low 16 bits: 4464
  wide.upper = "-1";
  server_.Push(SoapReply(InvokeAnswer("true", "完了しました", {Sample(1), wide},
                                      GeoInfoXml("全国", "注記", "GEO-9"))));
  ASSERT_EQ(NVX_RVWS_GeoInvoke("GEOCODE", message_), 1);
  EXPECT_EQ(std::string(message_), Sjis("完了しました"));
  // The answer is already queued, so this changes only the expectation. The level field has 16
  // bits: 70000 - 65536 = 4464.
  wide.level = "4464";
  EXPECT_EQ(Table(), (std::vector<std::string>{Describe(Sample(1)), Describe(wide)}));
  EXPECT_EQ(GeoInfoNow(), "全国|注記|GEO-9");
}

TEST_F(GeoInvokeTest, EnumCommandSendsNoItemsAndKeepsOnlyTheAnswers) {
  AddItems(3);
  server_.Push(SoapReply(InvokeAnswer("true", "", {Sample(4), Sample(5)}, "")));
  ASSERT_EQ(NVX_RVWS_GeoInvoke("ENUMADDRESS", message_), 1);
  ASSERT_EQ(server_.RequestCount(), 1u);
  // The GeoItems element stays in the request but is empty, even though three items are in the
  // table.
  EXPECT_NE(server_.Body(0).find("</Param><GeoItems></GeoItems><GeoInfo"), std::string::npos)
      << server_.Body(0);
  // Two answers replace three items, so the table shrinks to two and no old item remains behind
  // them.
  EXPECT_EQ(Table(), (std::vector<std::string>{Describe(Sample(4)), Describe(Sample(5))}));
}

TEST_F(GeoInvokeTest, MoreAnswersThanItemsGrowTheTable) {
  AddItems(2);
  std::vector<AnsweredItem> answers = {Sample(1), Sample(2), Sample(3), Sample(4), Sample(5)};
  server_.Push(SoapReply(InvokeAnswer("true", "", answers, "")));
  ASSERT_EQ(NVX_RVWS_GeoInvoke("GEOCODE", message_), 1);
  ASSERT_EQ(server_.RequestCount(), 1u);
  // Finding item1 proves that both existing items went out with this command, so the table really
  // grew from two to five through the answer.
  EXPECT_NE(server_.Body(0).find("<SearchString>item1</SearchString>"), std::string::npos);
  std::vector<std::string> expected;
  for (const AnsweredItem& a : answers) expected.push_back(Describe(a));
  EXPECT_EQ(Table(), expected);
}

TEST_F(GeoInvokeTest, MessageKeeps254Bytes) {
  // 300 bytes are more than the 256-byte buffer holds. The command keeps 254, puts the terminator
  // at index 254 and leaves index 255 as SetUp filled it, so it writes 255 bytes at most.
  server_.Push(SoapReply(InvokeAnswer("true", std::string(300, 'r'), {}, "")));
  ASSERT_EQ(NVX_RVWS_GeoInvoke("GEOCODE", message_), 1);
  EXPECT_EQ(std::string(message_, 254), std::string(254, 'r'));
  EXPECT_EQ(message_[254], '\0');
  EXPECT_EQ(message_[255], 0x7E);
}

TEST_F(GeoInvokeTest, AnswerWithoutGeoInfoKeepsThePreviousOne) {
  Establish();
  // The empty last argument omits GeoInfo from the answer, so the command succeeds without
  // touching the data set from Establish.
  server_.Push(SoapReply(InvokeAnswer("true", "", {Sample(7)}, "")));
  ASSERT_EQ(NVX_RVWS_GeoInvoke("GEOCODE", message_), 1);
  EXPECT_EQ(GeoInfoNow(), "Folder1|注記1|GEO-1");
}

TEST_F(GeoInvokeTest, NoGeoInfoAfterLoad) {
  GeoInfo info{};
  // SetUp runs no command, so there is no data set yet. The pointer is valid, hence 2911 for
  // absence and not the 2901 that a null pointer gets.
  EXPECT_EQ(NVX_RVWS_GetGeoInfo(&info), 0);
  EXPECT_EQ(ReadLastError(), Failure(2911, "GeoInfoがありません"));
}

TEST_F(GeoInvokeTest, DistanceCalculationClearsTheGeoInfo) {
  Establish();
  // The outcome of CalcArea is not checked; the point is that the data set from Establish is gone
  // once the distance command has been sent.
  server_.Push(SoapReply(Answer("CalcArea", kRvwsNs, "0", "")));
  NVX_RVWS_CalcArea();
  ASSERT_EQ(server_.RequestCount(), 2u);
  EXPECT_NE(server_.Head(1).find(SoapAction(kRvwsNs, "CalcArea")), std::string::npos);
  GeoInfo info{};
  EXPECT_EQ(NVX_RVWS_GetGeoInfo(&info), 0);
  EXPECT_EQ(ReadLastError(), Failure(2911, "GeoInfoがありません"));
}

TEST_F(GeoInvokeTest, TableKeepsTenThousandItems) {
  std::string list;
  // Room for about 3 MB, so that the string does not have to be moved again and again while it
  // grows.
  list.reserve(10005 * 300);
  for (int i = 0; i < 10005; ++i) {
    std::string n = std::to_string(i);
    list += "<GeoItem><SearchString>s" + n +
            "</SearchString><ResultLevel>1</ResultLevel><UpperLevel>0</UpperLevel>"
            "<LowerLevel>0</LowerLevel><ResultCode/><ResultAddress/><ResultRestAddress/>"
            "<ResultKana/><ResultKataKana/><ResultZip/><Lon/><Lat/><Tag/></GeoItem>";
  }
  server_.Push(SoapReply(Answer(
      "InvokeService", kKpwsNs, "true",
      "<KPWSGeoCommand><ResultMessage/><GeoItems>" + list + "</GeoItems></KPWSGeoCommand>")));
  ASSERT_EQ(NVX_RVWS_GeoInvoke("GEOCODE", message_), 1);
  // The five items beyond 10000 are dropped without failing the command. As index 9999 holds
  // "s9999", it is the first 10000 that are kept, in the order of the answer.
  EXPECT_EQ(NVX_RVWS_GetGeoItemsCount(), 10000);
  GeoItem last{};
  ASSERT_EQ(NVX_RVWS_GetGeoItem(&last, 9999), 1);
  EXPECT_STREQ(last.SearchString, "s9999");
}

// Answers the command refuses: 0 with 2111; the table and the data set stay
// as the previous command left them.
struct RefusalCase {
  const char* name;
  bool refuse;       // the exchange fails
  std::string body;  // otherwise the whole answer body
  bool delivers;     // the answer's message reaches the caller
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in place
// of the raw bytes of the struct.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

// GeoInvokeTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class GeoInvokeRefusal : public GeoInvokeTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(GeoInvokeRefusal, FailsWith2111AndKeepsTheResults) {
  Establish();
  const std::vector<std::string> before = Table();
  // Declared outside the branch so that the endpoint outlives the GeoInvoke call below.
  RefusingEndpoint refusing;
  if (GetParam().refuse) {
    Environ env = MakeEnviron(refusing.Url(), "geo-user", "uuid-g", "geo.host", 8084);
    // The switch follows Establish, which still needs the working server.
    ASSERT_EQ(NVX_RVWS_SetGeoEnviron(&env), 1);
  } else {
    server_.Push(BodyReply(GetParam().body));
  }
  EXPECT_EQ(NVX_RVWS_GeoInvoke("GEOCODE", message_), 0);
  // Checked before Table and GeoInfoNow, whose own library calls could replace the last error.
  EXPECT_EQ(ReadLastError(), Failure(2111, kInvokeFailed));
  if (GetParam().delivers) {
    EXPECT_EQ(std::string(message_), Sjis("拒否されました"));
  } else {
    // The first byte is enough: even an empty message would have put a terminator there.
    EXPECT_EQ(message_[0], 0x7E) << "the message was written";
  }
  EXPECT_EQ(Table(), before);
  EXPECT_EQ(GeoInfoNow(), "Folder1|注記1|GEO-1");
}

std::string Envelope(const std::string& inner) { return SoapReply(inner).body; }

// It differs from the "Folder1" set of Establish, so a refused answer that was stored anyway would
// be noticed.
const std::string kOtherGeoInfo = GeoInfoXml("Folder2", "n", "GEO-2");

// The first three answers carry items and a data set that must not be stored. A missing result
// counts as a refusal just like "false", and both still hand over their message. A missing
// ResultMessage fails the command even though the result is "true".
INSTANTIATE_TEST_SUITE_P(
    Answers, GeoInvokeRefusal,
    ::testing::Values(
        RefusalCase{"ResultFalse", false,
                    Envelope(InvokeAnswer("false", "拒否されました", {Sample(8), Sample(9)},
                                          kOtherGeoInfo)),
                    true},
        RefusalCase{"ResultMissing", false,
                    Envelope("<InvokeServiceResponse xmlns=\"" + std::string(kKpwsNs) +
                             "\"><KPWSGeoCommand><ResultMessage>拒否されました"
                             "</ResultMessage><GeoItems>" +
                             ItemXml(Sample(8)) + "</GeoItems>" + kOtherGeoInfo +
                             "</KPWSGeoCommand></InvokeServiceResponse>"),
                    true},
        RefusalCase{"ResultMessageMissing", false,
                    Envelope(Answer("InvokeService", kKpwsNs, "true",
                                    "<KPWSGeoCommand><GeoItems>" + ItemXml(Sample(8)) +
                                        "</GeoItems>" + kOtherGeoInfo + "</KPWSGeoCommand>")),
                    false},
        RefusalCase{"NotXml", false, kNotXml, false},
        RefusalCase{"ExchangeFails", true, "", false}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

}  // namespace
