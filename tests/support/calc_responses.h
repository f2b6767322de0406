// Support for the tests of the calculating operations (routes, straight
// lines, areas, one-way distances): a table of the ten operations, their
// answers, the envelope their requests travel in, destination records with
// distinct values, and a fixture that points the library at a SoapServer.
//
// Texts used in sample records are plain ASCII without markup characters,
// so that an element's text and the field the library stores are the same
// bytes.
#ifndef KOLVARIN_TESTS_SUPPORT_CALC_RESPONSES_H_
#define KOLVARIN_TESTS_SUPPORT_CALC_RESPONSES_H_

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "kolvarin.h"
#include "support/responses.h"
#include "support/soap_server.h"
#include "support/test_support.h"

namespace kolvarin_test::calc {

// Elements and sample records: the ones the generic command's tests use.
using namespace kolvarin_test::responses;
using responses::ChildrenOf;
using responses::Describe;

// ---------------------------------------------------------------------------
// The operations.

// The list an operation sends and writes its figures back into.
enum class Destinations { kNone, kLocs, kGeoLocs };

struct Operation {
  const char* name;  // SOAP operation, e.g. "CalcRoute"
  int (*run)();
  int failed_code;
  const char* failed_message;  // UTF-8
  int empty_code;              // 0: the operation needs no list
  const char* empty_message;   // UTF-8
  Destinations destinations;
  bool contains_zero_rule;  // the result proceeds when it contains a 0
};

inline void PrintTo(const Operation& op, std::ostream* os) { *os << op.name; }

inline std::vector<Operation> AllOperations() {
  return {
      {"CalcRoute", NVX_RVWS_CalcRoute, 4201, u8"CalcRouteに失敗しました", 4202,
       u8"CalcRoute Locがありません", Destinations::kLocs, false},
      {"CalcOptRoute", NVX_RVWS_CalcOptRoute, 4211, u8"CalcOptRouteに失敗しました", 4212,
       u8"CalcOptRoute Locがありません", Destinations::kLocs, true},
      {"CalcStraightLine", NVX_RVWS_CalcStraightLine, 4221, u8"CalcStraightLineに失敗しました",
       4222, u8"CalcStraightLine Locがありません", Destinations::kLocs, false},
      {"CalcArea", NVX_RVWS_CalcArea, 4001, u8"CalcAreaに失敗しました", 0, "", Destinations::kNone,
       false},
      {"CalcArea2", NVX_RVWS_CalcArea2, 4011, u8"CalcArea2に失敗しました", 0, "",
       Destinations::kNone, false},
      {"CalcArea3", NVX_RVWS_CalcArea3, 4021, u8"CalcArea3に失敗しました", 0, "",
       Destinations::kNone, false},
      {"CalcOneWay", NVX_RVWS_CalcOneWay, 4101, u8"CalcOneWayに失敗しました", 4102,
       u8"CalcOneWay GeoLocがありません", Destinations::kGeoLocs, false},
      {"CalcOneWay2", NVX_RVWS_CalcOneWay2, 4111, u8"CalcOneWay2に失敗しました", 4112,
       u8"CalcOneWay2 GeoLocがありません", Destinations::kGeoLocs, false},
      {"CalcOneWay3", NVX_RVWS_CalcOneWay3, 4121, u8"CalcOneWay3に失敗しました", 4122,
       u8"CalcOneWay3 GeoLocがありません", Destinations::kLocs, false},
      {"CalcOneWay4", NVX_RVWS_CalcOneWay4, 4131, u8"CalcOneWay4に失敗しました", 4132,
       u8"CalcOneWay4 GeoLocがありません", Destinations::kLocs, false},
  };
}

inline Operation FindOperation(const std::string& name) {
  for (const Operation& op : AllOperations()) {
    if (name == op.name) return op;
  }
  ADD_FAILURE() << "no operation " << name;
  return AllOperations().front();
}

inline std::vector<Operation> OperationsWhere(bool (*keep)(const Operation&)) {
  std::vector<Operation> out;
  for (const Operation& op : AllOperations()) {
    if (keep(op)) out.push_back(op);
  }
  return out;
}

inline std::vector<Operation> Named(const std::vector<std::string>& names) {
  std::vector<Operation> out;
  for (const std::string& name : names) out.push_back(FindOperation(name));
  return out;
}

inline std::string OperationName(const ::testing::TestParamInfo<Operation>& info) {
  return info.param.name;
}

inline LastError FailedError(const Operation& op) {
  return Failure(op.failed_code, op.failed_message);
}

// ---------------------------------------------------------------------------
// Answers and requests.

// The answer element of an operation: its result, then `records`.
inline std::string Answer(const std::string& operation, const std::string& result,
                          const std::string& records = "") {
  return "<" + operation + "Response xmlns=\"" + kRvwsNamespace + "\">" +
         Element(operation + "Result", result) + records + "</" + operation + "Response>";
}

inline Reply CalcReply(const std::string& operation, const std::string& result,
                       const std::string& records = "") {
  return SoapReply(Answer(operation, result, records));
}

// The result figures of a destination as every request carries them.
constexpr char kZeroFigures[] =
    "<Time>0</Time><DSec>0</DSec><HighwayTime>0</HighwayTime>"
    "<HighwayDSec>0</HighwayDSec><HighwayDist>0</HighwayDist>"
    "<Toll_SS>0</Toll_SS><Toll_S>0</Toll_S><Toll_M>0</Toll_M>"
    "<Toll_L>0</Toll_L><Toll_LL>0</Toll_LL>";

// The identity UseCalcServer sets: HWUID is stored but goes out empty.
inline int UseCalcServer(const SoapServer& server) {
  Environ env{};
  Put(env.UserID, "user7");
  Put(env.UUID, "uuid-7");
  Put(env.HWUID, "hw-7");
  Put(env.WSURL, server.Url());
  Put(env.Host, "calc.host");
  env.Port = 8443;
  return NVX_RVWS_SetEnviron(&env);
}

// The whole request body of `operation` with the identity of UseCalcServer
// and the operation's own elements `body`.
inline std::string ExpectedRequest(const std::string& operation, const std::string& url,
                                   const std::string& body) {
  return "<?xml version=\"1.0\"?>\n"
         "<SOAP-ENV:Envelope"
         " xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
         " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
         " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
         "<SOAP-ENV:Body><" +
         operation +
         " xmlns=\"http://ws.kolvarin.example/RVWS\">"
         "<Environ><UserID>user7</UserID><UUID>uuid-7</UUID><HWUID></HWUID>"
         "<WSURL>" +
         url + "</WSURL><Host>calc.host</Host><Port>8443</Port></Environ>" + body + "<NWInfo/></" +
         operation + "></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// ---------------------------------------------------------------------------
// Geocoded destinations.

inline GeoLoc SampleGeoLoc(int id) {
  GeoLoc g{};
  const std::string n = std::to_string(id);
  Put(g.SearchString, "search " + n);
  g.GeoLevel = id + 2;
  Put(g.AddrCode, "13" + std::to_string(100 + id));
  Put(g.Address, "Address " + n);
  Put(g.RestAddress, "Rest " + n);
  Put(g.ZipCode, "100-" + std::to_string(1000 + id));
  Put(g.Node, "G" + n);
  Put(g.Lon, "139.3" + n);
  Put(g.Lat, "35.3" + n);
  int32_t base = 1000 * id;
  g.Time = base + 1;
  g.DSec = base + 2;
  g.Dist = base + 3;
  g.HighwayTime = base + 4;
  g.HighwayDSec = -(base + 5);
  g.HighwayDist = base + 6;
  g.Toll_SS = base + 7;
  g.Toll_S = base + 8;
  g.Toll_M = base + 9;
  g.Toll_L = base + 10;
  g.Toll_LL = base + 11;
  Put(g.Tag, "geo-tag-" + n);
  return g;
}

inline Children GeoLocChildren(const GeoLoc& g) {
  return {{"SearchString", g.SearchString},
          {"GeoLevel", Num(g.GeoLevel)},
          {"AddrCode", g.AddrCode},
          {"Address", g.Address},
          {"RestAddress", g.RestAddress},
          {"ZipCode", g.ZipCode},
          {"Node", g.Node},
          {"Lon", g.Lon},
          {"Lat", g.Lat},
          {"Time", Num(g.Time)},
          {"DSec", Num(g.DSec)},
          {"Dist", Num(g.Dist)},
          {"HighwayTime", Num(g.HighwayTime)},
          {"HighwayDSec", Num(g.HighwayDSec)},
          {"HighwayDist", Num(g.HighwayDist)},
          {"Toll_SS", Num(g.Toll_SS)},
          {"Toll_S", Num(g.Toll_S)},
          {"Toll_M", Num(g.Toll_M)},
          {"Toll_L", Num(g.Toll_L)},
          {"Toll_LL", Num(g.Toll_LL)},
          {"Tag", g.Tag}};
}

inline std::string Describe(const GeoLoc& g) {
  return std::string("SearchString=") + g.SearchString + " GeoLevel=" + Num(g.GeoLevel) +
         " AddrCode=" + g.AddrCode + " Address=" + g.Address + " RestAddress=" + g.RestAddress +
         " ZipCode=" + g.ZipCode + " Node=" + g.Node + " Lon=" + g.Lon + " Lat=" + g.Lat +
         " Time=" + Num(g.Time) + " DSec=" + Num(g.DSec) + " Dist=" + Num(g.Dist) +
         " HighwayTime=" + Num(g.HighwayTime) + " HighwayDSec=" + Num(g.HighwayDSec) +
         " HighwayDist=" + Num(g.HighwayDist) + " Toll_SS=" + Num(g.Toll_SS) +
         " Toll_S=" + Num(g.Toll_S) + " Toll_M=" + Num(g.Toll_M) + " Toll_L=" + Num(g.Toll_L) +
         " Toll_LL=" + Num(g.Toll_LL) + " Tag=" + g.Tag;
}

inline std::string GeoLocsElement(const std::vector<GeoLoc>& records) {
  std::string inner;
  for (const GeoLoc& g : records) inner += Record("GeoLoc", GeoLocChildren(g));
  return Element("GeoLocs", inner);
}

inline std::string LocsElement(const std::vector<Loc>& records) {
  return List("Locs", "Loc", records);
}

// ---------------------------------------------------------------------------
// An answer carrying every record any calculation reads, all readable.

// The i-th destination record of EverythingAnswer.
inline Loc AnswerLoc(int i) { return SampleLoc(51 + i); }
inline GeoLoc AnswerGeoLoc(int i) { return SampleGeoLoc(61 + i); }
inline Trd AnswerSection(int destination) { return SampleTrd(71 + destination); }

// The echoed area records; PolygonDetail is kEchoedDetail.
constexpr int kEchoedDetail = 3;

inline Children CA2EchoChildren(int detail = kEchoedDetail) {
  return {{"Datum", "91"},
          {"CoordinateFormat", "92"},
          {"CalcKind", "93"},
          {"NotUseHiway", "94"},
          {"PolygonKind", "95"},
          {"StartGeoPnt",
           "<SearchString>s</SearchString><GeoLevel>1</GeoLevel><AddrCode>c</AddrCode>"
           "<Address>a</Address><RestAddress>r</RestAddress><ZipCode>z</ZipCode>"
           "<Lon>1</Lon><Lat>2</Lat><NodeCode>n</NodeCode>"},
          {"AreaKind", "96"},
          {"AreaRange", "97"},
          {"PolygonLevel", "98"},
          {"DonutPolygonLevel", "99"},
          {"AreaDirection", "100"},
          {"PolygonDetail", Num(detail)}};
}

inline Children CA3EchoChildren(int detail = kEchoedDetail) {
  return {{"Datum", "81"},         {"CoordinateFormat", "82"},
          {"CalcKind", "83"},      {"Transport", "84"},
          {"PolygonKind", "85"},   {"StartPnt", "<Lon>1</Lon><Lat>2</Lat><Node>n</Node>"},
          {"AreaKind", "86"},      {"AreaRange", "87"},
          {"PolygonLevel", "88"},  {"DonutPolygonLevel", "89"},
          {"AreaDirection", "90"}, {"PolygonDetail", Num(detail)}};
}

// Two shape points (as Lon and Lat children, which every reading accepts),
// two route nodes, one toll section.
inline std::vector<Pnt> AnswerPnts() { return {SamplePnt(1), SamplePnt(2)}; }
inline std::vector<Rn> AnswerRns() { return {SampleRn(1), SampleRn(2)}; }
inline std::vector<Trd> AnswerTrds() { return {SampleTrd(1)}; }

inline std::string NWInfoElement(const NWInfo& n) { return Record("NWInfo", ChildrenOf(n)); }

// `destinations` Loc and GeoLoc elements, a TrdList entry of one section per
// destination, points, route nodes, toll sections, the network description
// and both echoed area records.  `network` stands where the NWInfo element
// goes.
inline std::string EverythingRecords(int destinations,
                                     const std::string& network = NWInfoElement(SampleNWInfo())) {
  std::vector<Loc> locs;
  std::vector<GeoLoc> geo_locs;
  std::string trd_list;
  for (int i = 0; i < destinations; ++i) {
    locs.push_back(AnswerLoc(i));
    geo_locs.push_back(AnswerGeoLoc(i));
    trd_list += Element("TrdList", List("Trds", "Trd", std::vector<Trd>{AnswerSection(i)}));
  }
  return LocsElement(locs) + GeoLocsElement(geo_locs) + List("Pnts", "Pnt", AnswerPnts()) +
         List("Rns", "Rn", AnswerRns()) + List("Trds", "Trd", AnswerTrds()) +
         Element("TrdList", trd_list) + network + Record("CA2Param", CA2EchoChildren()) +
         Record("CA3Param", CA3EchoChildren());
}

// ---------------------------------------------------------------------------
// Reading the library's state back.

inline std::vector<std::string> LocsNow() {
  std::vector<std::string> out;
  int count = NVX_RVWS_GetLocsCount();
  for (int i = 0; i < count; ++i) {
    Loc l{};
    if (NVX_RVWS_GetLoc(&l, i) != 1) ADD_FAILURE() << "GetLoc " << i;
    out.push_back(Describe(l));
  }
  return out;
}

inline std::vector<std::string> GeoLocsNow() {
  std::vector<std::string> out;
  int count = NVX_RVWS_GetGeoLocsCount();
  for (int i = 0; i < count; ++i) {
    GeoLoc g{};
    if (NVX_RVWS_GetGeoLoc(&g, i) != 1) ADD_FAILURE() << "GetGeoLoc " << i;
    out.push_back(Describe(g));
  }
  return out;
}

template <typename T>
std::vector<std::string> Described(const std::vector<T>& records) {
  std::vector<std::string> out;
  for (const T& r : records) out.push_back(Describe(r));
  return out;
}

inline std::vector<std::string> PntsNow() {
  std::vector<std::string> out;
  for (int i = 0; i < NVX_RVWS_GetPntsCount(); ++i) {
    Pnt p{};
    if (NVX_RVWS_GetPnt(&p, i) != 1) ADD_FAILURE() << "GetPnt " << i;
    out.push_back(Describe(p));
  }
  return out;
}

inline std::vector<std::string> RnsNow() {
  std::vector<std::string> out;
  for (int i = 0; i < NVX_RVWS_GetRnsCount(); ++i) {
    Rn r{};
    if (NVX_RVWS_GetRn(&r, i) != 1) ADD_FAILURE() << "GetRn " << i;
    out.push_back(Describe(r));
  }
  return out;
}

inline std::vector<std::string> TrdsNow() {
  std::vector<std::string> out;
  for (int i = 0; i < NVX_RVWS_GetTrdsCount(); ++i) {
    Trd t{};
    if (NVX_RVWS_GetTrd(&t, i) != 1) ADD_FAILURE() << "GetTrd " << i;
    out.push_back(Describe(t));
  }
  return out;
}

// The network description, or "none" when the library holds none.  May
// set the last error (1811): read the last error first.
inline std::string NWInfoNow() {
  NWInfo n{};
  if (NVX_RVWS_GetNWInfo(&n) != 1) return "none";
  return Describe(n);
}

// The geocoding data set's folder, or "none" (2911).  May set the last error.
inline std::string GeoInfoNow() {
  GeoInfo g{};
  if (NVX_RVWS_GetGeoInfo(&g) != 1) {
    return "none " + std::to_string(NVX_KPWS_LastErrorCode());
  }
  return std::string("Folder=") + g.Folder + " Note=" + g.Note + " GeoID=" + g.GeoID;
}

// ---------------------------------------------------------------------------
// The fixture.

class CalcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(UseCalcServer(server_), 1);
    ASSERT_EQ(NVX_RVWS_SetTimeout(5000, 5000, 5000), 0);
    // The lists are process-wide: start each test with them empty.
    ASSERT_EQ(NVX_RVWS_ClearLocs(), 1);
    ASSERT_EQ(NVX_RVWS_ClearGeoLocs(), 1);
  }

  // Puts n sample destinations (ids 1..n) into the operation's list.
  static void AddDestinations(Destinations kind, int n) {
    for (int i = 1; i <= n; ++i) {
      if (kind == Destinations::kLocs) {
        Loc l = SampleLoc(i);
        ASSERT_EQ(NVX_RVWS_AddLoc(&l), i);
      } else if (kind == Destinations::kGeoLocs) {
        GeoLoc g = SampleGeoLoc(i);
        ASSERT_EQ(NVX_RVWS_AddGeoLoc(&g), i);
      }
    }
  }

  // Leaves a known failure in the last-error store and returns it.
  static LastError SetSentinelError() {
    EXPECT_EQ(NVX_RVWS_GetEnviron(nullptr), 0);
    LastError e = ReadLastError();
    EXPECT_EQ(e.code, 1201);
    return e;
  }

  // Fills the geocoding data set through the generic geocoding command.
  void FillGeoInfo() {
    server_.Push(
        SoapReply("<InvokeServiceResponse xmlns=\"http://ws.kolvarin.example/KPWS\">"
                  "<InvokeServiceResult>true</InvokeServiceResult><KPWSGeoCommand>"
                  "<ResultMessage>ok</ResultMessage><GeoInfo><Folder>GEO2024</Folder>"
                  "<Note>geo note</Note><GeoID>G-1</GeoID></GeoInfo></KPWSGeoCommand>"
                  "</InvokeServiceResponse>"));
    ASSERT_EQ(NVX_RVWS_GeoInvoke("GEOCODE", nullptr), 1);
    ASSERT_EQ(GeoInfoNow(), "Folder=GEO2024 Note=geo note GeoID=G-1");
  }

  // Points the distance identity at a loopback port nobody listens on.
  void UseClosedPort() {
    closed_fd_ = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(closed_fd_, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(closed_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(getsockname(closed_fd_, reinterpret_cast<sockaddr*>(&address), &length), 0);
    Environ env{};
    ASSERT_EQ(NVX_RVWS_GetEnviron(&env), 1);
    Put(env.WSURL,
        "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/RVWS/Service.asmx");
    ASSERT_EQ(NVX_RVWS_SetEnviron(&env), 1);
  }

  void TearDown() override {
    if (closed_fd_ >= 0) close(closed_fd_);
  }

  SoapServer server_;
  int closed_fd_ = -1;
};

// A start point with a text to escape, a double-byte address and Node "S1";
// the area requests write its Node as NodeCode, the one-way requests as Node.
inline StartGeoPnt SampleStart() {
  StartGeoPnt s{};
  Put(s.SearchString, Sjis(u8"東京都港区&芝"));
  s.GeoLevel = 6;
  Put(s.AddrCode, "13103");
  Put(s.Address, Sjis(u8"港区"));
  Put(s.RestAddress, "<4-2-8>");
  Put(s.ZipCode, "105-0011");
  Put(s.Lon, "139.745");
  Put(s.Lat, "35.658");
  Put(s.Node, "S1");
  return s;
}

}  // namespace kolvarin_test::calc

#endif  // KOLVARIN_TESTS_SUPPORT_CALC_RESPONSES_H_
