// Request text: whole envelopes of every template, compared byte for byte,
// and the escaping and conversion of every text value written into them.
#include "xml/request_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

#include "pipeline/operation.h"
#include "support/operations.h"
#include "support/test_support.h"

namespace {

using kolvarin::xml::AppendBool;
using kolvarin::xml::AppendInt;
using kolvarin::xml::AppendNumber;
using kolvarin::xml::AppendText;
using kolvarin::xml::BuildEnvelope;
using kolvarin::xml::EscapeAndEncode;
using kolvarin::xml::IsDistanceCommand;
using kolvarin_test::Escaped;
using kolvarin_test::Sjis;

// Checks the XML text of requests at three levels: whole envelopes, the escaping and code page
// conversion of single values, and the small helpers that write elements. Fields supplies short
// identity values, Build turns them into an Environ and calls BuildEnvelope, and the tests compare
// the result with text put together from the constants below. Input text is code page 932 and the
// converted output is UTF-8. Comparisons are exact, so a change in spacing, element order or the
// form of an empty element fails a test.
const std::string kHead =
    "<?xml version=\"1.0\"?>\n"
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><SOAP-ENV:Body>";
// Closes what kHead opens, with no newline at the end.
const std::string kFoot = "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
// Holds the same values that Fields sets, so the two must be changed together. HWUID is written as
// an empty element.
const std::string kEnviron =
    "<Environ><UserID>u</UserID><UUID>i</UUID><HWUID></HWUID><WSURL>w</WSURL>"
    "<Host>h</Host><Port>80</Port></Environ>";
// One blank network entry. It serves both as a building block for the expected text and as the
// search pattern when entries are counted.
const std::string kNWInfo =
    "<NWInfo><Folder></Folder><Note></Note><IsDetailExist>false</IsDetailExist>"
    "<IsTollExist>false</IsTollExist><NWID>{00000000-0000-0000-0000-000000000000}</NWID>"
    "<NWID_WithoutSpeed>{00000000-0000-0000-0000-000000000000}</NWID_WithoutSpeed>"
    "</NWInfo>";
// The block is sent with numbers as 0 and strings as empty elements; their order is part of the
// comparison.
const std::string kUserInformation =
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

// The leading space lets the result follow an element name directly, as in "<CalcRoute" +
// Ns("RVWS") + ">".
std::string Ns(const std::string& service) {
  return " xmlns=\"http://ws.kolvarin.example/" + service + "\"";
}

// What goes into one envelope: the operation (by name, among the library's
// own), the command, the identity and the body.
struct EnvelopeFields {
  std::string operation;
  // Matters for InvokeService, where it both appears in the text and selects the template.
  std::string command;
  std::string user_id;
  std::string uuid;
  std::string wsurl;
  // A borrowed pointer: the characters must stay alive until Build has run.
  const char* host = nullptr;  // null: sent as an empty Host element
  int port = 0;
  // Goes into the envelope unchanged, so markup here is markup in the result.
  std::string body;
};

// One-letter identity values, port 80.
EnvelopeFields Fields(std::string_view operation, std::string_view command = "",
                      std::string_view body = "") {
  EnvelopeFields f;
  f.operation = operation;
  f.command = command;
  f.user_id = "u";
  f.uuid = "i";
  f.wsurl = "w";
  f.host = "h";
  f.port = 80;
  f.body = body;
  return f;
}

// Looks up the operation, fills an Environ from the fields and returns the finished envelope. An
// unknown name is reported as a test failure and gives an empty string.
std::string Build(const EnvelopeFields& f) {
  const kolvarin::pipeline::Operation* op = kolvarin_test::FindOperation(f.operation);
  // A non-fatal check, since the fatal kind cannot be used in a function that returns a value. The
  // test on the next line is therefore needed to avoid following a null pointer.
  EXPECT_NE(op, nullptr) << f.operation;
  if (op == nullptr) return "";
  // The braces zero the whole structure, so whatever is not set below stays empty.
  Environ identity{};
  // The members are fixed-size arrays; snprintf cuts a longer value to fit and still terminates
  // it.
  std::snprintf(identity.UserID, sizeof identity.UserID, "%s", f.user_id.c_str());
  std::snprintf(identity.UUID, sizeof identity.UUID, "%s", f.uuid.c_str());
  std::snprintf(identity.WSURL, sizeof identity.WSURL, "%s", f.wsurl.c_str());
  // Passing null for "%s" is undefined, so a null host is turned into an empty string here. Null
  // and "" therefore reach BuildEnvelope as the same identity.
  std::snprintf(identity.Host, sizeof identity.Host, "%s", f.host != nullptr ? f.host : "");
  identity.Port = f.port;
  // BuildEnvelope has to replace this text. EscapeAndEncode, by contrast, adds to what its output
  // already holds.
  std::string out = "stale";
  BuildEnvelope(*op->envelope, op->name, identity, f.command, f.body, &out);
  return out;
}

// Starts from an empty string, so the result is just the converted text.
std::string Encoded(std::string_view text) {
  std::string out;
  EscapeAndEncode(&out, text);
  return out;
}

// The expected text is spelled out in full and not built from kHead and the other constants, so a
// mistake in those cannot hide here.
TEST(Envelope, CalcRouteWithEmptyBodyIsExactlyTheFixedText) {
  EXPECT_EQ(Build(Fields("CalcRoute")),
            "<?xml version=\"1.0\"?>\n<SOAP-ENV:Envelope "
            "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
            "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><SOAP-ENV:Body>"
            "<CalcRoute xmlns=\"http://ws.kolvarin.example/RVWS\"><Environ><UserID>u</UserID>"
            "<UUID>i</UUID><HWUID></HWUID><WSURL>w</WSURL><Host>h</Host><Port>80</Port>"
            "</Environ><NWInfo/></CalcRoute></SOAP-ENV:Body></SOAP-ENV:Envelope>");
}

// One operation name leads to two layouts. CALCROUTE gets a DistCalc element in the RVWS
// namespace, GEOCODE a KPWSGeoCommand element in the KPWS one. The text is again written out in
// full, independent of the shared constants.
TEST(Envelope, GenericCommandsCarryTheCommandBeforeEnviron) {
  EXPECT_EQ(Build(Fields("InvokeService", "CALCROUTE", "<Locs/>")),
            "<?xml version=\"1.0\"?>\n<SOAP-ENV:Envelope "
            "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
            "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><SOAP-ENV:Body>"
            "<InvokeService xmlns=\"http://ws.kolvarin.example/RVWS\"><DistCalc>"
            "<Command>CALCROUTE</Command><ResultMessage></ResultMessage><Environ>"
            "<UserID>u</UserID><UUID>i</UUID><HWUID></HWUID><WSURL>w</WSURL><Host>h</Host>"
            "<Port>80</Port></Environ><Locs/><Pnts/><Rns/><Trds/>"
            "<NWInfo xmlns=\"\" xsi:nil=\"true\"/></DistCalc></InvokeService>"
            "</SOAP-ENV:Body></SOAP-ENV:Envelope>");
  EXPECT_EQ(Build(Fields("InvokeService", "GEOCODE", "<GeoLocs/>")),
            "<?xml version=\"1.0\"?>\n<SOAP-ENV:Envelope "
            "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
            "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><SOAP-ENV:Body>"
            "<InvokeService xmlns=\"http://ws.kolvarin.example/KPWS\"><KPWSGeoCommand>"
            "<Command>GEOCODE</Command><ResultMessage></ResultMessage><Environ>"
            "<UserID>u</UserID><UUID>i</UUID><HWUID></HWUID><WSURL>w</WSURL><Host>h</Host>"
            "<Port>80</Port></Environ><GeoLocs/>"
            "<GeoInfo xmlns=\"\" xsi:nil=\"true\"/></KPWSGeoCommand></InvokeService>"
            "</SOAP-ENV:Body></SOAP-ENV:Envelope>");
}

// Every template: what follows Environ (or precedes it, for the commands)
// with the body "<B/>" given.
TEST(Envelope, EachOperationGetsItsTemplate) {
  // These follow the body in the two generic layouts and close the wrapper element that the case's
  // before_environ text opens.
  const std::string kDistanceTail =
      "<Pnts/><Rns/><Trds/><NWInfo xmlns=\"\" xsi:nil=\"true\"/></DistCalc>";
  const std::string kGeoTail = "<GeoInfo xmlns=\"\" xsi:nil=\"true\"/></KPWSGeoCommand>";
  // The expected list repeats the blank entry a hundred times, so the table row checks every byte
  // of it.
  std::string nwinfos = "<NWInfos>";
  for (int i = 0; i < 100; ++i) nwinfos += kNWInfo;
  nwinfos += "</NWInfos>";

  struct Case {
    std::string operation;
    std::string command;
    // Last part of the namespace URL. For InvokeService it changes with the command, as the rows
    // show.
    std::string service;
    std::string before_environ;  // inside the operation element
    // Rows without "<B/>" belong to templates that leave the given body out: GetUsableNWInfos and
    // GetUserInformation2 put fixed blocks in its place, and GetUsableGeoServer has nothing after
    // Environ.
    std::string after_environ;   // up to the operation's end tag
  } cases[] = {
      // Calculations: body, then an empty NWInfo.
      {"CalcRoute", "", "RVWS", "", "<B/><NWInfo/>"},
      {"CalcOptRoute", "", "RVWS", "", "<B/><NWInfo/>"},
      {"CalcStraightLine", "", "RVWS", "", "<B/><NWInfo/>"},
      {"CalcArea", "", "RVWS", "", "<B/><NWInfo/>"},
      {"CalcArea2", "", "RVWS", "", "<B/><NWInfo/>"},
      {"CalcArea3", "", "RVWS", "", "<B/><NWInfo/>"},
      {"CalcOneWay", "", "RVWS", "", "<B/><NWInfo/>"},
      {"CalcOneWay4", "", "RVWS", "", "<B/><NWInfo/>"},
      // The generic commands, by their command text.
      {"InvokeService", "CALCROUTE", "RVWS",
       "<DistCalc><Command>CALCROUTE</Command>"
       "<ResultMessage></ResultMessage>",
       "<B/>" + kDistanceTail},
      {"InvokeService", "CALCOPTROUTE", "RVWS",
       "<DistCalc><Command>CALCOPTROUTE</Command>"
       "<ResultMessage></ResultMessage>",
       "<B/>" + kDistanceTail},
      {"InvokeService", "CALCAREA", "RVWS",
       "<DistCalc><Command>CALCAREA</Command>"
       "<ResultMessage></ResultMessage>",
       "<B/>" + kDistanceTail},
      {"InvokeService", "GETNETWORKINFO", "RVWS",
       "<DistCalc><Command>GETNETWORKINFO"
       "</Command><ResultMessage></ResultMessage>",
       "<B/>" + kDistanceTail},
      {"InvokeService", "GETNEARESTNODE", "RVWS",
       "<DistCalc><Command>GETNEARESTNODE"
       "</Command><ResultMessage></ResultMessage>",
       "<B/>" + kDistanceTail},
      {"InvokeService", "X ENUMNEARNODE 3", "RVWS",
       "<DistCalc><Command>X ENUMNEARNODE 3"
       "</Command><ResultMessage></ResultMessage>",
       "<B/>" + kDistanceTail},
      {"InvokeService", "GEOCODE", "KPWS",
       "<KPWSGeoCommand><Command>GEOCODE</Command>"
       "<ResultMessage></ResultMessage>",
       "<B/>" + kGeoTail},
      {"InvokeService", "calcroute", "KPWS",
       "<KPWSGeoCommand><Command>calcroute"
       "</Command><ResultMessage></ResultMessage>",
       "<B/>" + kGeoTail},
      {"InvokeService", "", "KPWS",
       "<KPWSGeoCommand><Command></Command>"
       "<ResultMessage></ResultMessage>",
       "<B/>" + kGeoTail},
      // Administration: placeholder blocks instead of a body.
      {"GetUsableNWInfos", "", "RVADMIN", "", nwinfos},
      {"GetUserInformation2", "", "RVADMIN", "", kUserInformation},
      {"GetUsableGeoServer", "", "RVADMIN", "", ""},
      {"GetUsableRVServer", "", "RVADMIN", "", "<B/>"},
      // Service messages.
      {"GetRVWSMessage", "", "RVWS", "", "<B/>"},
      {"GetKPWSMessage", "", "KPWS", "", "<B/>"},
      // Address searches.
      {"SearchAddress", "", "KPWS", "", "<B/><GeoInfo/>"},
      {"SearchAddressCode", "", "KPWS", "", "<B/><GeoInfo/>"},
      {"CreateFullAddressByCode", "", "KPWS", "", "<B/><GeoInfo/>"},
      {"CountLowerAddressByCode", "", "KPWS", "", "<B/><GeoInfo/>"},
      {"EnumLowerAddressByCode", "", "KPWS", "", "<B/><GeoInfo/>"},
      {"GetNearestAddress", "", "KPWS", "", "<B/><GeoInfo/>"},
      {"SearchZip", "", "KPWS", "", "<B/><GeoInfo/>"},
      {"CountAddressByZip", "", "KPWS", "", "<B/><GeoInfo/>"},
      {"EnumAddressByZip", "", "KPWS", "", "<B/><GeoInfo/>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation + " / " + c.command);
    // Puts the pieces in sending order. For SearchZip that is kHead, the start tag with the KPWS
    // namespace, kEnviron, "<B/><GeoInfo/>", the end tag and kFoot.
    std::string expected = kHead + "<" + c.operation + Ns(c.service) + ">" + c.before_environ +
                           kEnviron + c.after_environ + "</" + c.operation + ">" + kFoot;
    EXPECT_EQ(Build(Fields(c.operation, c.command, "<B/>")), expected);
  }
}

TEST(Envelope, UsableNetworksCarryExactlyOneHundredPlaceholders) {
  std::string envelope = Build(Fields("GetUsableNWInfos"));
  std::size_t count = 0;
  // Moving on by one character cannot count an entry twice, because "<NWInfo>" occurs just at the
  // start of the pattern, so matches cannot overlap. The enclosing "<NWInfos>" does not match
  // either, as its "s" stands where the pattern has ">".
  for (std::size_t at = envelope.find(kNWInfo); at != std::string::npos;
       at = envelope.find(kNWInfo, at + 1)) {
    ++count;
  }
  EXPECT_EQ(count, 100u);
  // This check and the next tie the entries to both ends of the list, directly after Environ and
  // directly before the closing tags.
  EXPECT_NE(envelope.find("</Environ><NWInfos>" + kNWInfo), std::string::npos);
  EXPECT_NE(envelope.find(kNWInfo + "</NWInfos></GetUsableNWInfos>"), std::string::npos);
}

// Operations are found by their whole names: no part of a name, and no
// name in another case, names one.
TEST(Envelope, UnknownOperationsHaveNoTemplate) {
  // The list has near misses: "GetUserInformation" lacks the final 2, "SearchAddres" is one letter
  // short, and "calcroute" differs in case. A prefix match or a match that ignored case would
  // accept some of them.
  for (const char* operation : {"", "Calc", "calcroute", "GetUserInformation", "GetUsableServer",
                                "Invoke", "SearchAddres"}) {
    EXPECT_EQ(kolvarin_test::FindOperation(operation), nullptr) << operation;
  }
}

TEST(Envelope, HostAndPortForms) {
  // The port is written as a plain signed decimal with no range check, so 0 and negative values
  // appear as they are. INT_MIN is the hard one, since its magnitude does not fit in an int and
  // negating it would overflow.
  struct Case {
    const char* host;
    int port;
    std::string expected;
  } cases[] = {
      {nullptr, 80, "<Host></Host><Port>80</Port>"},
      {"", 80, "<Host></Host><Port>80</Port>"},
      {"127.0.0.1", 0, "<Host>127.0.0.1</Host><Port>0</Port>"},
      {"h", -1, "<Host>h</Host><Port>-1</Port>"},
      {"h", -8080, "<Host>h</Host><Port>-8080</Port>"},
      {"h", INT_MAX, "<Host>h</Host><Port>2147483647</Port>"},
      {"h", INT_MIN, "<Host>h</Host><Port>-2147483648</Port>"},
  };
  // Starts from the usual identity and changes just host and port, so a mismatch points at those
  // two elements.
  for (const Case& c : cases) {
    EnvelopeFields f = Fields("CalcRoute");
    f.host = c.host;
    f.port = c.port;
    std::string expected =
        kHead + "<CalcRoute" + Ns("RVWS") +
        "><Environ><UserID>u</UserID><UUID>i</UUID><HWUID></HWUID><WSURL>w</WSURL>" + c.expected +
        "</Environ><NWInfo/></CalcRoute>" + kFoot;
    // The conditional keeps a null pointer out of the stream, where printing it as a string is
    // undefined.
    EXPECT_EQ(Build(f), expected) << (c.host ? c.host : "(null)") << " " << c.port;
  }
}

TEST(Envelope, IdentityValuesAndCommandAreEscapedAndEncoded) {
  // Of these characters "&", "<" and ">" are replaced. Both kinds of quote stay, which is valid
  // because the value is element content and not an attribute.
  std::string user = "a&b<c>\"d'";
  // The value goes in as code page 932 and is expected back as UTF-8, so conversion is checked
  // inside an envelope as well as on its own.
  std::string uuid = Sjis(u8"東京");
  std::string url = "http://127.0.0.1/x?a=1&b=2";
  // A single byte in code page 932 that becomes three bytes in UTF-8.
  std::string host = "\xB1";  // half-width katakana
  EnvelopeFields f = Fields("InvokeService", "CALCROUTE <&>");
  f.user_id = user;
  f.uuid = uuid;
  f.wsurl = url;
  // The pointer refers to the local string above, which lives until the end of the test and so
  // past the call to Build.
  f.host = host.c_str();
  f.port = 8080;
  // The command is escaped in the text, yet "CALCROUTE <&>" still selects the distance layout.
  // With no body given, "<Pnts/>" follows Environ directly.
  EXPECT_EQ(Build(f), kHead + "<InvokeService" + Ns("RVWS") +
                          "><DistCalc><Command>CALCROUTE &lt;&amp;&gt;</Command>"
                          "<ResultMessage></ResultMessage><Environ>"
                          "<UserID>a&amp;b&lt;c&gt;\"d'</UserID><UUID>"
                          u8"東京"
                          "</UUID>"
                          "<HWUID></HWUID><WSURL>http://127.0.0.1/x?a=1&amp;b=2</WSURL>"
                          "<Host>"
                          u8"ｱ"
                          "</Host><Port>8080</Port></Environ>"
                          "<Pnts/><Rns/><Trds/><NWInfo xmlns=\"\" xsi:nil=\"true\"/></DistCalc>"
                          "</InvokeService>" +
                          kFoot);
}

TEST(Envelope, BodyIsInsertedAsItStands) {
  // The operation builds its body with the escapes already made.
  std::string body = "<Tag>a&amp;b</Tag>" + Sjis(u8"東");
  // The "&amp;" must not become "&amp;amp;", and the two code page 932 bytes of the kanji come out
  // as they went in, although identity values in the same envelope are converted. Whoever supplies
  // a body must therefore escape it first.
  EXPECT_EQ(
      Build(Fields("GetRVWSMessage", "", body)),
      kHead + "<GetRVWSMessage" + Ns("RVWS") + ">" + kEnviron + body + "</GetRVWSMessage>" + kFoot);
}

TEST(Envelope, DistanceCommandWords) {
  // A command counts as a distance command when it contains one of the known words anywhere, in
  // capitals: "DO CALCAREA2" does through CALCAREA. "CalcRoute" fails on case, "CALC ROUTE" on the
  // gap and "ENUMNEAR" on being incomplete.
  struct Case {
    const char* command;
    bool distance;
  } cases[] = {
      {"CALCROUTE", true},      {"CALCOPTROUTE", true},
      {"CALCAREA", true},       {"GETNETWORKINFO", true},
      {"GETNEARESTNODE", true}, {"ENUMNEARNODE", true},
      {"DO CALCAREA2", true},   {"", false},
      {"GEOCODE", false},       {"CalcRoute", false},
      {"CALC ROUTE", false},    {"ENUMNEAR", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsDistanceCommand(c.command), c.distance) << c.command;
  }
}

TEST(EscapeAndEncode, EscapesAndConvertsEveryTextValue) {
  // Escaping is not idempotent: "&amp;" comes out as "&amp;amp;", so a value must pass through
  // exactly once. A lead byte with nothing after it becomes "?", and the text before it is kept.
  struct Case {
    std::string name;
    // The kanji 表 is the bytes 0x95 0x5C, and the second is a backslash in ASCII. Handling bytes
    // one by one would take it for a character of its own; the lead byte has to claim it.
    std::string input;  // code page 932
    std::string utf8;
  } cases[] = {
      {"empty", "", ""},
      {"plain ASCII", "Plain ASCII 0-9 ~!@#$%^*()_+{}|:?/.,",
       "Plain ASCII 0-9 ~!@#$%^*()_+{}|:?/.,"},
      {"an entity is escaped again", "&amp;", "&amp;amp;"},
      {"angle brackets", "<a>b</a>", "&lt;a&gt;b&lt;/a&gt;"},
      {"quotes unchanged", "\"x\" 'y'", "\"x\" 'y'"},
      {"one kanji", Sjis(u8"東"), u8"東"},
      {"kanji and escapes", Sjis(u8"東&京<"), u8"東&amp;京&lt;"},
      {"half-width katakana 0xB1", "\xB1", "\xEF\xBD\xB1"},
      {"two half-width katakana", "\xB1\xB2", u8"ｱｲ"},
      {"full-width tilde", Sjis(u8"～"), u8"～"},
      {"lead byte at the end", "a\x81", "a?"},
      {"kanji with 0x5C trail byte", Sjis(u8"表"), u8"表"},
  };
  for (const Case& c : cases) {
    // Both sides pass through the same helper, so equal text stays equal in the comparison.
    EXPECT_EQ(Escaped(Encoded(c.input)), Escaped(c.utf8)) << c.name;
  }
}

// A lead byte followed by a byte that cannot end a double-byte character
// (below 0x40) is invalid alone; the byte after it is a character of its own
// and is kept (and escaped).
TEST(EscapeAndEncode, InvalidLeadByteKeepsTheNextCharacter) {
  // In the first row 0x81 is followed by "&" (0x26), which is below 0x40. The lead byte alone
  // becomes "?" and the "&" is then escaped as usual. Taking the two as a pair would lose the "&",
  // or in the second row the "<".
  struct Case {
    std::string input;
    std::string utf8;
  } cases[] = {
      {"\x81&", "?&amp;"},
      {"\x81<b", "?&lt;b"},
      {"a\x81 b", "a? b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Escaped(Encoded(c.input)), Escaped(c.utf8)) << Escaped(c.input);
  }
}

// Shows how far text can grow in conversion: a two-byte kanji takes three bytes, while a one-byte
// katakana also takes three. Output can thus be three times the input, which matters to any size
// estimate based on the input length.
TEST(EscapeAndEncode, SizesOfConvertedCharacters) {
  std::string kanji = Sjis(u8"東");
  // Fatal, because the growth checked next means little unless the input really is two bytes long.
  ASSERT_EQ(kanji.size(), 2u);
  EXPECT_EQ(Encoded(kanji).size(), 3u);
  EXPECT_EQ(Encoded("\xB1").size(), 3u);
  EXPECT_EQ(Encoded("\xB1\xDF").size(), 6u);
}

// Values are added one after another to a body under construction, so earlier text, here the raw
// "<X>", must be neither cleared nor escaped again.
TEST(EscapeAndEncode, AppendsToWhatIsThere) {
  std::string out = "<X>";
  EscapeAndEncode(&out, "a&b");
  EscapeAndEncode(&out, Sjis(u8"東"));
  EXPECT_EQ(out, u8"<X>a&amp;b東");
}

TEST(BodyHelpers, ElementsAndNumbers) {
  std::string out;
  // The tag name is written as given while the value is escaped and converted, all in one call.
  AppendText(&out, "Tag", "a<b>&" + Sjis(u8"東"));
  EXPECT_EQ(out, u8"<Tag>a&lt;b&gt;&amp;東</Tag>");

  // The limits of long long are included because the magnitude of LLONG_MIN has no positive
  // counterpart in that type, so a conversion that negates first would overflow.
  struct NumberCase {
    long long value;
    const char* text;
  } numbers[] = {{0, "0"},
                 {7, "7"},
                 {-7, "-7"},
                 {1000, "1000"},
                 {LLONG_MAX, "9223372036854775807"},
                 {LLONG_MIN, "-9223372036854775808"}};
  for (const NumberCase& c : numbers) {
    // The helpers append, so the string has to be emptied before each call or the previous number
    // would remain in front.
    out.clear();
    AppendNumber(&out, c.value);
    EXPECT_EQ(out, c.text);
    out.clear();
    AppendInt(&out, "N", c.value);
    EXPECT_EQ(out, std::string("<N>") + c.text + "</N>");
  }

  // Any nonzero int counts as true, as the rows for -1 and 2 show, and the text is the lower-case
  // word, not a digit.
  struct BoolCase {
    int value;
    const char* text;
  } bools[] = {{0, "<B>false</B>"}, {1, "<B>true</B>"}, {-1, "<B>true</B>"}, {2, "<B>true</B>"}};
  for (const BoolCase& c : bools) {
    out.clear();
    AppendBool(&out, "B", c.value);
    EXPECT_EQ(out, c.text) << c.value;
  }
}

}  // namespace
