// Requests posted to the simulator directly, as other SOAP clients and
// hostile callers send them: every valid form of SOAP 1.1 is served, every
// bad request gets a fault or the operation's failure result, and nothing
// brings the simulator down.
#include <gtest/gtest.h>
#include <httplib.h>

#include <pugixml.hpp>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "sim_fixture.h"

namespace sim_test {
namespace {

using sim_test::operator<<;

// The SOAP 1.1 namespace. An envelope in another one, or in none, must be answered with a version
// mismatch.
constexpr char kSoapNs[] = "http://schemas.xmlsoap.org/soap/envelope/";
constexpr char kRvwsNs[] = "http://ws.kolvarin.example/RVWS";
constexpr char kKpwsNs[] = "http://ws.kolvarin.example/KPWS";
constexpr char kAdminNs[] = "http://ws.kolvarin.example/RVADMIN";

// Names the caller. Operations sent without it are expected to fail by their result, as the cases
// further down show.
constexpr char kIdentity[] =
    "<Environ><UserID>u</UserID><UUID>x</UUID><HWUID></HWUID><WSURL>w</WSURL>"
    "<Host>h</Host><Port>80</Port></Environ>";
// Two locations, a and b, at the same places as kShinjuku and kOsaka, whose distance the tests
// calculate for themselves.
constexpr char kLine[] =
    "<CSLParam><Datum>0</Datum><CoordinateFormat>0</CoordinateFormat></CSLParam>"
    "<Locs><Loc><Node></Node><Lon>139.7036</Lon><Lat>35.6938</Lat><Tag>a</Tag></Loc>"
    "<Loc><Node></Node><Lon>135.5023</Lon><Lat>34.6937</Lat><Tag>b</Tag></Loc></Locs>";

// The envelope the library sends, around `operation` in `ns` holding `inner`.
std::string LibraryEnvelope(const std::string& operation, const std::string& ns,
                            const std::string& inner) {
  // The operation element declares its namespace as the default, so the elements of `inner` belong
  // to it without a prefix. The line break after the declaration is relied on by the entity test,
  // which replaces everything up to it.
  return std::string("<?xml version=\"1.0\"?>\n<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"") + kSoapNs +
         "\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
         " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><SOAP-ENV:Body><" +
         operation + " xmlns=\"" + ns + "\">" + inner + "</" + operation +
         "></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

std::string Action(const std::string& ns, const std::string& operation) {
  // The quotation marks are part of the header's value in SOAP 1.1.
  return "\"" + ns + "/" + operation + "\"";
}

// Each test gets its own simulator and client, so log lines and connections are not shared between
// tests.
class Requests : public ::testing::Test {
 protected:
  Requests() : client_("127.0.0.1", sim_.port()) {
    client_.set_read_timeout(10, 0);
    client_.set_connection_timeout(5, 0);
    // The body is left as it was received, without being unpacked.
    client_.set_decompress(false);
    // Small requests are sent at once instead of being held back to be joined with later data.
    client_.set_tcp_nodelay(true);
  }

  // Posts a body; an empty action leaves the SOAPAction header out.
  httplib::Result Post(const std::string& body, const std::string& action) {
    httplib::Headers headers;
    if (!action.empty()) headers.emplace("SOAPAction", action);
    return client_.Post("/RVWS/Service.asmx", headers, body, "text/xml; charset=utf-8");
  }

  // Members are created in the order of their declaration: the simulator must come before the
  // client, which needs its port, and is destroyed after it.
  RunningSimulator sim_;
  httplib::Client client_;
};

// The document of an answer, which must be XML.
void Load(const std::string& body, pugi::xml_document* document) {
  pugi::xml_parse_result parsed = document->load_string(body.c_str());
  // A failed assertion leaves this helper but not the test that called it. The caller goes on with
  // an empty document, and its next assertion on a node then stops it.
  ASSERT_TRUE(parsed) << parsed.description() << ": " << body.substr(0, 400);
}

std::string FaultCode(const std::string& body) {
  pugi::xml_document d;
  // Text that cannot be parsed gives a value no fault code has, so the comparison in the test
  // fails with a readable reason.
  if (!d.load_string(body.c_str())) return "not XML";
  // pugixml does not resolve namespaces: the path matches the names as written, so the answer must
  // use the prefix soap. If no such node exists, the text is empty.
  return d.select_node("/soap:Envelope/soap:Body/soap:Fault/faultcode").node().text().get();
}

// ---------------------------------------------------------------------------
// Valid forms of the same request.

struct FormCase {
  const char* name;
  std::string body;
  // The SOAPAction header as sent, with its quotation marks; an empty string means no header at
  // all.
  std::string action;
};

std::string AsUtf16(const std::string& ascii) {
  // FF FE is the byte order mark of little-endian UTF-16. Each character is followed by a zero
  // byte, so "<" becomes 3C 00; this is right for ASCII alone.
  std::string out = "\xFF\xFE";
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

// The content shared by the valid requests, and also the starting point of many broken ones, so
// that each of those has a single fault.
const std::string kInner = kIdentity + std::string(kLine) + "<NWInfo/>";

std::vector<FormCase> Forms() {
  const std::string action = Action(kRvwsNs, "CalcStraightLine");
  std::string library = LibraryEnvelope("CalcStraightLine", kRvwsNs, kInner);
  std::string soap = std::string("<soap:Envelope xmlns:soap=\"") + kSoapNs +
                     "\"><soap:Body><CalcStraightLine xmlns=\"" + kRvwsNs + "\">" + kInner +
                     "</CalcStraightLine></soap:Body></soap:Envelope>";
  std::string defaults = std::string("<Envelope xmlns=\"") + kSoapNs +
                         "\"><Body><CalcStraightLine xmlns=\"" + kRvwsNs + "\">" + kInner +
                         "</CalcStraightLine></Body></Envelope>";
  std::string qualified = kInner;
  // Every tag gets the prefix, opening and closing: "<Lon>" becomes "<ns1:Lon>" and "</Lon>"
  // becomes "</ns1:Lon>". The prefix is declared on the operation element added around it.
  qualified = std::regex_replace(qualified, std::regex("<(/?)([A-Za-z_]+)"), "<$1ns1:$2");
  std::string prefixed = std::string("<s:Envelope xmlns:s=\"") + kSoapNs +
                         "\"><s:Header/><s:Body><ns1:CalcStraightLine xmlns:ns1=\"" + kRvwsNs +
                         "\">" + qualified + "</ns1:CalcStraightLine></s:Body></s:Envelope>";
  // Here the prefix is declared for the operation but no default namespace is set, so the children
  // belong to no namespace at all and must be accepted even so.
  std::string unqualified = std::string("<env:Envelope xmlns:env=\"") + kSoapNs +
                            "\">\n  <env:Body>\n    <m:CalcStraightLine xmlns:m=\"" + kRvwsNs +
                            "\">" + kInner +
                            "</m:CalcStraightLine>\n  </env:Body>\n</env:Envelope>";
  // Elements in another order, with elements the operation does not need,
  // white space, a comment and character data.
  std::string reordered =
      LibraryEnvelope("CalcStraightLine", kRvwsNs,
                      "<Locs>\n <Loc><Tag>a</Tag><Dist>99</Dist><Lat>35.6938</Lat><!-- start -->"
                      "<Lon><![CDATA[139.7036]]></Lon><Colour>red</Colour></Loc>\n"
                      " <Loc><Lat> 34.6937 </Lat><Lon>135.5023</Lon></Loc></Locs>"
                      "<CSLParam><CoordinateFormat>0</CoordinateFormat></CSLParam>" +
                          std::string(kIdentity));
  // Three cases send the same body and differ in the header alone: the right action, no header,
  // and a header with an empty quoted value. The UTF-16 case is still sent with a content type
  // that says utf-8, so the encoding has to be found from the body.
  return {
      {"LibraryForm", library, action},
      {"SoapPrefix", soap, action},
      {"DefaultNamespaces", defaults, action},
      {"PrefixedChildren", prefixed, action},
      {"UnqualifiedChildren", unqualified, action},
      {"ReorderedAndExtra", reordered, action},
      {"WithoutSoapAction", library, ""},
      {"EmptySoapAction", library, "\"\""},
      {"Utf16", AsUtf16(soap), action},
  };
}

// Requests is a GoogleTest fixture already, so WithParamInterface adds the parameter without
// bringing in a second Test base.
class ValidForms : public Requests, public ::testing::WithParamInterface<FormCase> {};

TEST_P(ValidForms, AreServed) {
  httplib::Result r = Post(GetParam().body, GetParam().action);
  ASSERT_TRUE(r) << httplib::to_string(r.error());
  EXPECT_EQ(r->status, 200) << r->body;
  EXPECT_EQ(r->get_header_value("Content-Type"), "text/xml; charset=utf-8");
  pugi::xml_document d;
  Load(r->body, &d);
  // This path holds for every form, since the shape of the answer does not depend on the prefixes
  // of the request.
  pugi::xml_node response =
      d.select_node("/soap:Envelope/soap:Body/CalcStraightLineResponse").node();
  ASSERT_TRUE(response) << r->body.substr(0, 400);
  // The answer must declare the namespace of the service as its default, as the requests of the
  // library do.
  EXPECT_STREQ(response.attribute("xmlns").value(), kRvwsNs);
  EXPECT_STREQ(response.child("CalcStraightLineResult").text().get(), "0");
  // The distance is read from the second location, because it is measured from the one before it.
  // The tolerance of 2 metres allows for a whole number in the answer and for rounding in either
  // calculation.
  pugi::xml_node second = response.child("Locs").last_child();
  EXPECT_NEAR(second.child("Dist").text().as_int(), Haversine(kShinjuku, kOsaka), 2);
}

INSTANTIATE_TEST_SUITE_P(Forms, ValidForms, ::testing::ValuesIn(Forms()), CaseName<FormCase>);

// ---------------------------------------------------------------------------
// Requests refused with a fault.

struct FaultCase {
  const char* name;
  std::string body;
  std::string action;
  const char* code;
};

std::vector<FaultCase> Faults() {
  // Most cases send this correct action, so that the fault lies in the body and not in the header.
  const std::string line = Action(kRvwsNs, "CalcStraightLine");
  std::string library = LibraryEnvelope("CalcStraightLine", kRvwsNs, kInner);
  // An envelope in the wrong namespace is a version mismatch, whereas having no envelope is an
  // ordinary client fault. CalcRoute exists, but not in the namespace used here, so the name and
  // the namespace must be looked up together. An action that contradicts the body is refused,
  // although a missing one is accepted. A message number that is not a number gives a fault and
  // not a failure result.
  return {
      {"NotXml", "this is not XML", line, "soap:Client"},
      {"Empty", "", line, "soap:Client"},
      {"CutShort", library.substr(0, library.size() / 2), line, "soap:Client"},
      {"TwoDocumentElements", library + library, line, "soap:Client"},
      {"NoEnvelope", "<CalcStraightLine xmlns=\"http://ws.kolvarin.example/RVWS\"/>", line,
       "soap:Client"},
      {"EnvelopeWithoutNamespace", "<Envelope><Body><CalcStraightLine/></Body></Envelope>", line,
       "soap:VersionMismatch"},
      {"Soap12",
       "<e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\"><e:Body>"
       "<CalcStraightLine xmlns=\"http://ws.kolvarin.example/RVWS\"/></e:Body></e:Envelope>",
       line, "soap:VersionMismatch"},
      {"NoBody", std::string("<s:Envelope xmlns:s=\"") + kSoapNs + "\"><s:Header/></s:Envelope>",
       line, "soap:Client"},
      {"EmptyBody", std::string("<s:Envelope xmlns:s=\"") + kSoapNs + "\"><s:Body/></s:Envelope>",
       line, "soap:Client"},
      {"MustUnderstand",
       std::string("<s:Envelope xmlns:s=\"") + kSoapNs +
           "\"><s:Header><t:Trace xmlns:t=\"urn:trace\" s:mustUnderstand=\"1\"/></s:Header>"
           "<s:Body><CalcStraightLine xmlns=\"" +
           kRvwsNs + "\">" + kInner + "</CalcStraightLine></s:Body></s:Envelope>",
       line, "soap:MustUnderstand"},
      {"UnknownOperation", LibraryEnvelope("CalcTeleport", kRvwsNs, kInner),
       Action(kRvwsNs, "CalcTeleport"), "soap:Client"},
      {"OperationOfAnotherService", LibraryEnvelope("CalcRoute", kKpwsNs, kInner),
       Action(kKpwsNs, "CalcRoute"), "soap:Client"},
      {"UnknownNamespace", LibraryEnvelope("CalcStraightLine", "urn:elsewhere", kInner), "",
       "soap:Client"},
      {"UndeclaredPrefix",
       std::string("<s:Envelope xmlns:s=\"") + kSoapNs +
           "\"><s:Body><q:CalcStraightLine/></s:Body></s:Envelope>",
       "", "soap:Client"},
      {"SoapActionOfAnotherOperation", library, Action(kRvwsNs, "CalcRoute"), "soap:Client"},
      {"MessageWithoutANumber",
       LibraryEnvelope("GetRVWSMessage", kRvwsNs,
                       kIdentity + std::string("<MsgNumber>x</MsgNumber>")),
       Action(kRvwsNs, "GetRVWSMessage"), "soap:Client"},
  };
}

class Refused : public Requests, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(Refused, WithAFaultAndTheStatus500) {
  httplib::Result r = Post(GetParam().body, GetParam().action);
  ASSERT_TRUE(r) << httplib::to_string(r.error());
  // SOAP 1.1 over HTTP sends its faults with status 500, even when the mistake is the caller's.
  EXPECT_EQ(r->status, 500);
  EXPECT_EQ(FaultCode(r->body), GetParam().code) << r->body;
  // The simulator goes on serving.
  httplib::Result next = Post(LibraryEnvelope("CalcStraightLine", kRvwsNs, kInner), "");
  // The follow-up request is a good one, so a failure here means that the refused request has
  // harmed the simulator or its connection.
  ASSERT_TRUE(next);
  EXPECT_EQ(next->status, 200);
}

INSTANTIATE_TEST_SUITE_P(Requests, Refused, ::testing::ValuesIn(Faults()), CaseName<FaultCase>);

// ---------------------------------------------------------------------------
// Requests that reach their operation and fail by its result.

struct ResultCase {
  const char* name;
  std::string operation;
  std::string ns;
  std::string inner;
  // Text, not a number, because some operations answer with a code and others with "false".
  const char* result;
};

std::string ManyLocs(int n) {
  std::string locs = "<Locs>";
  // Each location is the same valid point, so a request built from this can differ from a good one
  // only in their number.
  for (int i = 0; i < n; ++i) locs += "<Loc><Lon>139.7</Lon><Lat>35.6</Lat></Loc>";
  return locs + "</Locs>";
}

// The expected results separate the causes: a missing part or an unreadable parameter gives 1, an
// unreadable coordinate 3, and too many locations 4. The account and command operations answer
// "false" instead.
std::vector<ResultCase> Results() {
  const std::string param = "<CSLParam><Datum>0</Datum></CSLParam>";
  // Each request is well-formed SOAP for a known operation, so it gets past the checks that lead
  // to a fault and fails inside the operation.
  return {
      {"NoEnviron", "CalcStraightLine", kRvwsNs, kLine, "1"},
      {"NoParameters", "CalcStraightLine", kRvwsNs, kIdentity + ManyLocs(2), "1"},
      {"NoLocations", "CalcStraightLine", kRvwsNs, kIdentity + param, "1"},
      {"ANumberThatIsNone", "CalcStraightLine", kRvwsNs,
       kIdentity + std::string("<CSLParam><Datum>one</Datum></CSLParam>") + ManyLocs(2), "1"},
      {"ACoordinateThatIsNone", "CalcStraightLine", kRvwsNs,
       kIdentity + param + "<Locs><Loc><Lon>east</Lon><Lat>35</Lat></Loc></Locs>", "3"},
      {"TooManyLocations", "CalcStraightLine", kRvwsNs, kIdentity + param + ManyLocs(1001), "4"},
      {"AccountWithoutEnviron", "GetUserInformation2", kAdminNs, "", "false"},
      {"CommandWithoutItsElement", "InvokeService", kRvwsNs, kIdentity, "false"},
      {"SearchWithoutItems", "SearchZip", kKpwsNs, kIdentity + std::string("<Param/>"), "1"},
  };
}

class FailedByResult : public Requests, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(FailedByResult, AnswerTheOperationsFailure) {
  const ResultCase& c = GetParam();
  httplib::Result r = Post(LibraryEnvelope(c.operation, c.ns, c.inner), Action(c.ns, c.operation));
  ASSERT_TRUE(r) << httplib::to_string(r.error());
  // The exchange itself succeeded, so the status is 200 and the failure appears in the result
  // element alone.
  EXPECT_EQ(r->status, 200) << r->body;
  pugi::xml_document d;
  Load(r->body, &d);
  // The names of the response and result elements follow from the operation, which lets one test
  // body serve all the services.
  std::string path = "/soap:Envelope/soap:Body/" + c.operation + "Response";
  pugi::xml_node response = d.select_node(path.c_str()).node();
  ASSERT_TRUE(response) << r->body;
  EXPECT_STREQ(response.child((c.operation + "Result").c_str()).text().get(), c.result);
  // A failed answer carries no records beside its result (and a command's
  // message).
  for (pugi::xml_node child : response.children()) {
    std::string name = child.name();
    // Anything else in the response, such as locations, would look like usable data to a client
    // that does not check the result.
    EXPECT_TRUE(name == c.operation + "Result" || name == "DistCalc") << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Requests, FailedByResult, ::testing::ValuesIn(Results()),
                         CaseName<ResultCase>);

// ---------------------------------------------------------------------------
// Size, hostility, the log.

TEST(RequestSize, ABodyBeyondTheBoundIsRefusedAndServingGoesOn) {
  kolvarin::sim::Options options;
  // A bound of 65536 bytes keeps the oversized request small enough to send quickly; the same
  // number is looked for in the fault.
  options.max_request_bytes = 64 * 1024;
  RunningSimulator sim(options);
  httplib::Client client("127.0.0.1", sim.port());
  client.set_connection_timeout(5, 0);
  client.set_read_timeout(10, 0);
  // The request is valid apart from a mebibyte of blanks, about sixteen times the bound, so its
  // size is the one reason for refusing it.
  std::string huge = LibraryEnvelope("CalcStraightLine", kRvwsNs,
                                     kIdentity + std::string(kLine) + std::string(1 << 20, ' '));
  httplib::Result r = client.Post("/", huge, "text/xml");
  ASSERT_TRUE(r) << httplib::to_string(r.error());
  EXPECT_EQ(r->status, 500);
  EXPECT_EQ(FaultCode(r->body), "soap:Client") << r->body;
  EXPECT_NE(r->body.find("65536"), std::string::npos) << r->body;

  // A new connection is used, so the check does not depend on what became of the one that carried
  // the refused request.
  httplib::Client again("127.0.0.1", sim.port());
  again.set_connection_timeout(5, 0);
  again.set_read_timeout(10, 0);
  httplib::Result ok =
      again.Post("/", LibraryEnvelope("CalcStraightLine", kRvwsNs, kInner), "text/xml");
  ASSERT_TRUE(ok) << httplib::to_string(ok.error());
  EXPECT_EQ(ok->status, 200);
}

TEST_F(Requests, EntityDeclarationsAreNotExpanded) {
  // Each entity repeats the one before it sixteen times: a is 16 bytes, b 256, c 4096 and d 65536.
  std::string doctype =
      "<?xml version=\"1.0\"?><!DOCTYPE e [<!ENTITY a \"aaaaaaaaaaaaaaaa\">"
      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
      "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>";
  // The text of the first tag, a value that belongs to a location, is replaced by four references
  // to d. Expanded, they would come to 262144 bytes.
  std::string body =
      LibraryEnvelope("CalcStraightLine", kRvwsNs,
                      kIdentity + std::string(kLine).replace(std::string(kLine).find("<Tag>a"), 6,
                                                             "<Tag>&d;&d;&d;&d;"));
  // The first line, which is the XML declaration, is exchanged for the document type. That text
  // brings its own declaration, because XML allows one only at the very start.
  body.replace(0, body.find('\n') + 1, doctype);
  httplib::Result r = Post(body, "");
  ASSERT_TRUE(r) << httplib::to_string(r.error());
  // Either serving or refusing the request is acceptable. What matters is the next check: 100000
  // bytes is far less than the expanded tag would need.
  EXPECT_TRUE(r->status == 200 || r->status == 500);
  EXPECT_LT(r->body.size(), 100000u) << "an entity was expanded";
}

TEST_F(Requests, AGetShowsWhatIsServedHere) {
  // The path is arbitrary, because a GET is expected to show the same page wherever it is sent.
  // One operation from each of the three namespaces is then looked for.
  httplib::Result r = client_.Get("/anything");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_NE(r->body.find("http://ws.kolvarin.example/RVWS/CalcRoute"), std::string::npos);
  EXPECT_NE(r->body.find("http://ws.kolvarin.example/KPWS/EnumAddressByZip"), std::string::npos);
  EXPECT_NE(r->body.find("http://ws.kolvarin.example/RVADMIN/GetUserInformation2"),
            std::string::npos);
}

TEST_F(Requests, EachRequestIsLoggedWithItsOperationSizeResultAndTime) {
  std::string body = LibraryEnvelope("CalcStraightLine", kRvwsNs, kInner);
  ASSERT_TRUE(Post(body, ""));
  // The second request has no readable operation, so its log line must show a dash in that place
  // and "fault" as its result.
  ASSERT_TRUE(Post("junk", ""));
  std::vector<std::string> lines = sim_.LogLines();
  // The lines are accessed by index below, so their number is asserted first.
  ASSERT_EQ(lines.size(), 2u);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(lines[0], m,
                               std::regex(R"(CalcStraightLine (\d+) bytes result 0 \d+\.\d ms)")))
      << lines[0];
  // The logged size is that of the body alone, without the HTTP headers.
  EXPECT_EQ(m[1].str(), std::to_string(body.size()));
  EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(- 4 bytes result fault \d+\.\d ms)")))
      << lines[1];
}

TEST_F(Requests, OneConnectionCarriesManyRequests) {
  // With keep-alive the client sends its requests over one connection instead of opening a new one
  // for each.
  client_.set_keep_alive(true);
  std::string body = LibraryEnvelope("GetRVWSMessage", kRvwsNs,
                                     kIdentity + std::string("<MsgNumber>0</MsgNumber>"));
  for (int i = 0; i < 200; ++i) {
    httplib::Result r = Post(body, Action(kRvwsNs, "GetRVWSMessage"));
    // The loop stops at the first failure and names the request, which shows how many the
    // connection had carried before it broke.
    ASSERT_TRUE(r) << "request " << i << ": " << httplib::to_string(r.error());
    ASSERT_EQ(r->status, 200) << "request " << i;
  }
}

// Valid requests of several operations, to mutate.
std::vector<std::string> Seeds() {
  // The seeds cover all three namespaces and differ in structure, so the edits reach different
  // readers of parameters. They must be valid, or the mutations would exercise little beyond the
  // refusal of bad envelopes. The CalcRoute seed takes over just the locations of kLine, since the
  // operation has parameters of its own.
  return {
      LibraryEnvelope("CalcStraightLine", kRvwsNs, kInner),
      LibraryEnvelope("CalcRoute", kRvwsNs,
                      kIdentity +
                          std::string("<CRParam><PntsOutput>50</PntsOutput><RnsOutput>1"
                                      "</RnsOutput><TrdsOutput>1</TrdsOutput></CRParam>") +
                          std::string(kLine).substr(std::string(kLine).find("<Locs>"))),
      LibraryEnvelope("CalcArea3", kRvwsNs,
                      kIdentity + std::string("<CA3Param><StartPnt><Lon>139.7</Lon><Lat>35.7</Lat>"
                                              "<Node></Node></StartPnt><AreaRange>20</AreaRange>"
                                              "<PolygonDetail>2</PolygonDetail></CA3Param>")),
      LibraryEnvelope("SearchAddress", kKpwsNs,
                      kIdentity + std::string("<Param><Datum>0</Datum></Param><SearchAddressLevel>0"
                                              "</SearchAddressLevel><Items><SearchAddressItem>"
                                              "<SearchAddress>東京都新宿区</SearchAddress>"
                                              "</SearchAddressItem></Items>")),
      LibraryEnvelope("InvokeService", kKpwsNs,
                      "<KPWSGeoCommand><Command>GEOCODE</Command>" + std::string(kIdentity) +
                          "<Param/><GeoItems><GeoItem><SearchString>大阪府</SearchString>"
                          "</GeoItem></GeoItems></KPWSGeoCommand>"),
      LibraryEnvelope("GetUsableRVServer", kAdminNs,
                      kIdentity + std::string("<NWInfo><NWID>{3f2a7c10-5b8e-4d21-9c6a-"
                                              "1e0b7d4f8a21}</NWID></NWInfo>")),
  };
}

// The text is taken by value, so the seeds remain whole. The generator is shared through the
// pointer and moves on with each call, which makes every mutation depend on the ones before it.
std::string Mutate(std::string text, std::mt19937* random) {
  auto pick = [random](std::size_t n) {
    // Picks a number from 0 to n - 1. For n = 0 it gives 0, because n - 1 would wrap round to the
    // largest value.
    return n == 0 ? std::size_t{0} : std::uniform_int_distribution<std::size_t>(0, n - 1)(*random);
  };
  // The pieces include bare markup, a reference to the forbidden null character, a byte that UTF-8
  // never uses, a character cut off after two of its three bytes, and a number too large for 32
  // bits.
  static const char* const kPieces[] = {"<",   ">",      "&",    "&#0;",     "]]>",
                                        "<x>", "</Loc>", "\xFF", "\xE3\x81", "999999999999",
                                        "-1",  "<Loc>"};
  // One to four edits, so that part of the requests stay close enough to a valid one to be served.
  int edits = 1 + static_cast<int>(pick(4));
  for (int e = 0; e < edits; ++e) {
    // The position may equal the size, which means the end of the text and is valid for inserting,
    // erasing and resizing. It is picked anew for each edit because the length changes.
    std::size_t at = pick(text.size() + 1);
    switch (pick(5)) {
      case 0:
        // An empty text has no byte to overwrite; earlier edits can have removed everything.
        if (!text.empty()) text[pick(text.size())] = static_cast<char>(pick(256));
        break;
      case 1:
        // Up to 39 bytes are removed. A count that runs past the end is cut to what is there.
        text.erase(at, pick(40));
        break;
      case 2:
        // A stretch of up to 199 bytes is copied to another place, which can duplicate elements or
        // split tags. For an empty text the start is 0, which substr accepts.
        text.insert(at, text.substr(pick(text.size()), pick(200)));
        break;
      case 3:
        text.insert(at, kPieces[pick(std::size(kPieces))]);
        break;
      case 4:
        // Everything from the position on is dropped, like a request that was cut short.
        text.resize(at);
        break;
    }
  }
  return text;
}

TEST(Hostile, MutatedRequestsAreAnsweredWithWellFormedXml) {
  // The simulator is called directly, without HTTP, so thousands of requests can be tried and the
  // answer is seen exactly as it was produced.
  kolvarin::sim::Simulator simulator(kolvarin::sim::Gazetteer::BuiltIn(), {});
  // One generator runs through the whole loop. The fixed seed makes a failure repeatable, but
  // reaching a given mutation means running those before it.
  std::mt19937 random(20240611);
  std::vector<std::string> seeds = Seeds();
  int served = 0;
  for (int i = 0; i < 6000; ++i) {
    // The six seeds are taken in turn, so each one is mutated a thousand times.
    std::string body = Mutate(seeds[static_cast<std::size_t>(i) % seeds.size()], &random);
    kolvarin::sim::Exchange e = simulator.Answer(body, "", "http://127.0.0.1:1/");
    ASSERT_TRUE(e.status == 200 || e.status == 500) << e.status;
    pugi::xml_document d;
    ASSERT_TRUE(d.load_string(e.body.c_str())) << "answer to mutation " << i << ": " << e.body;
    // The status and the content have to agree: a 200 carries some element in its body, and a 500
    // carries a fault.
    ASSERT_TRUE(d.select_node(e.status == 200 ? "/soap:Envelope/soap:Body/*"
                                              : "/soap:Envelope/soap:Body/soap:Fault"))
        << e.body;
    served += e.status == 200;
  }
  // If nearly every mutation were refused, the loop would pass while hardly reaching the
  // operations. This bound guards against that.
  EXPECT_GT(served, 100) << "the mutations left too few requests whole";
}

TEST_F(Requests, RandomBytesOverHttpAreAnsweredAndServingGoesOn) {
  std::mt19937 random(7);
  for (int i = 0; i < 300; ++i) {
    // Lengths run from 0 to 3000 bytes, so an empty body can occur as well.
    std::string body(std::uniform_int_distribution<std::size_t>(0, 3000)(random), '\0');
    for (char& c : body) c = static_cast<char>(random());
    // Odd requests name an operation in the header and even ones leave it out, so that both ways
    // of starting to read a request meet bytes that are not XML.
    httplib::Result r = Post(body, i % 2 ? "\"" + std::string(kRvwsNs) + "/CalcRoute\"" : "");
    ASSERT_TRUE(r) << "request " << i << ": " << httplib::to_string(r.error());
    // Random bytes never make up a valid envelope here, so a fault is the one right answer; a lost
    // connection would already have failed the assertion before.
    ASSERT_EQ(r->status, 500) << "request " << i;
  }
  // A valid request at the end shows that the simulator still works after all the noise.
  httplib::Result ok = Post(LibraryEnvelope("CalcStraightLine", kRvwsNs, kInner), "");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);
}

}  // namespace
}  // namespace sim_test
