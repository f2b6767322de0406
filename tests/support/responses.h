// Canned answers of the distance service for the tests of the generic
// distance command: record elements built from records, the InvokeService
// answer around them, and readable one-line descriptions of the records a
// test reads back.
//
// Record texts used here are plain ASCII without markup characters, so that
// the element text and the field the library stores are the same bytes.
#ifndef KOLVARIN_TESTS_SUPPORT_RESPONSES_H_
#define KOLVARIN_TESTS_SUPPORT_RESPONSES_H_

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "kolvarin.h"
#include "support/soap_server.h"

namespace kolvarin_test::responses {

// Builds the XML answers of the service as plain strings and points the library at a test server.
// A Sample function fills a record struct from an id, ChildrenOf turns the struct into ordered
// name and text pairs, and Record and List wrap those into elements for InvokeAnswer and the
// envelope functions. Describe prints the same struct as one line, so that a record read back can
// be compared with the one sent. Nothing is escaped on the way, which lets finished markup be
// nested as text. UseServer is the part that changes library state, and it needs a running
// SoapServer.
constexpr char kRvwsNamespace[] = "http://ws.kolvarin.example/RVWS";
constexpr char kSoapNamespace[] = "http://schemas.xmlsoap.org/soap/envelope/";

// ---------------------------------------------------------------------------
// Elements.

inline std::string Element(const std::string& name, const std::string& inner) {
  // The name goes into both tags, so it must be a bare name without attributes. An empty inner
  // text gives a start and an end tag, not the self-closing form.
  return "<" + name + ">" + inner + "</" + name + ">";
}

// The children of a record element, in order.  Texts are inserted as they
// stand (markup allowed).
struct Child {
  std::string name;
  std::string text;
};
using Children = std::vector<Child>;

// Record("Pnt", {{"Lon", "1"}, {"Lat", "2"}}) gives <Pnt><Lon>1</Lon><Lat>2</Lat></Pnt>. The list
// order is the document order, so a test can reorder children to get a differently ordered record.
inline std::string Record(const std::string& name, const Children& children) {
  std::string inner;
  for (const Child& c : children) inner += Element(c.name, c.text);
  return Element(name, inner);
}

// The children without the one named `name`.
inline Children Without(Children children, const std::string& name) {
  // The list is a by-value copy, so the caller's stays whole. erase invalidates the iterator,
  // which is why the loop must end right there; a second child of the same name would stay, and an
  // unknown name leaves the list as it was.
  for (auto it = children.begin(); it != children.end(); ++it) {
    if (it->name == name) {
      children.erase(it);
      break;
    }
  }
  return children;
}

// The children with the text of `name` replaced.
inline Children With(Children children, const std::string& name, const std::string& text) {
  // Unlike Without, this goes on after a match, so repeated children of that name all take the new
  // text. An unknown name adds nothing.
  for (Child& c : children) {
    if (c.name == name) c.text = text;
  }
  return children;
}

// ---------------------------------------------------------------------------
// Records with distinct values, and their elements.

template <std::size_t W>
void Put(char (&field)[W], const std::string& text) {
  // Clearing the whole field first supplies the terminator and leaves no old bytes behind the
  // text. At most W-1 bytes are copied: with W = 4, "abcdef" is stored as "abc" and a NUL.
  std::memset(field, 0, W);
  std::memcpy(field, text.data(), text.size() < W - 1 ? text.size() : W - 1);
}

inline std::string Num(int32_t value) { return std::to_string(value); }

// Every value of record `id` differs from those of other ids and from the
// other fields (some negative).
inline Loc SampleLoc(int id) {
  Loc l{};
  Put(l.Node, "N" + std::to_string(id));
  Put(l.Lon, "139." + std::to_string(100 + id));
  Put(l.Lat, "35." + std::to_string(200 + id));
  // The offsets stay far below 1000, so the number ranges of different ids do not overlap: id 2
  // gives Time 2001 up to Toll_LL 2011, with Lon "139.102" and Lat "35.202".
  int32_t base = 1000 * id;
  l.Time = base + 1;
  l.DSec = base + 2;
  l.Dist = base + 3;
  l.HighwayTime = base + 4;
  l.HighwayDSec = base + 5;
  l.HighwayDist = base + 6;
  // Negative, so that a reader which loses the sign yields a different number: id 2 gives -2007.
  l.Toll_SS = -(base + 7);
  l.Toll_S = base + 8;
  l.Toll_M = base + 9;
  l.Toll_L = base + 10;
  l.Toll_LL = base + 11;
  Put(l.Tag, "tag-" + std::to_string(id));
  return l;
}

// The texts are read up to their NUL, so the char fields must be terminated, as Put leaves them.
// Names and order match Describe below; a field added to one belongs in the other too.
inline Children ChildrenOf(const Loc& l) {
  return {{"Node", l.Node},
          {"Lon", l.Lon},
          {"Lat", l.Lat},
          {"Time", Num(l.Time)},
          {"DSec", Num(l.DSec)},
          {"Dist", Num(l.Dist)},
          {"HighwayTime", Num(l.HighwayTime)},
          {"HighwayDSec", Num(l.HighwayDSec)},
          {"HighwayDist", Num(l.HighwayDist)},
          {"Toll_SS", Num(l.Toll_SS)},
          {"Toll_S", Num(l.Toll_S)},
          {"Toll_M", Num(l.Toll_M)},
          {"Toll_L", Num(l.Toll_L)},
          {"Toll_LL", Num(l.Toll_LL)},
          {"Tag", l.Tag}};
}

// The std::string at the front makes each + a string concatenation; a literal plus a char array
// would be two pointers and would not compile.
inline std::string Describe(const Loc& l) {
  return std::string("Node=") + l.Node + " Lon=" + l.Lon + " Lat=" + l.Lat +
         " Time=" + Num(l.Time) + " DSec=" + Num(l.DSec) + " Dist=" + Num(l.Dist) +
         " HighwayTime=" + Num(l.HighwayTime) + " HighwayDSec=" + Num(l.HighwayDSec) +
         " HighwayDist=" + Num(l.HighwayDist) + " Toll_SS=" + Num(l.Toll_SS) +
         " Toll_S=" + Num(l.Toll_S) + " Toll_M=" + Num(l.Toll_M) + " Toll_L=" + Num(l.Toll_L) +
         " Toll_LL=" + Num(l.Toll_LL) + " Tag=" + l.Tag;
}

// Id 3 gives "139.53" and "35.53". The digit after the point differs from that in SampleRn, so
// points of the two record kinds are told apart.
inline Pnt SamplePnt(int id) {
  Pnt p{};
  Put(p.Lon, "139.5" + std::to_string(id));
  Put(p.Lat, "35.5" + std::to_string(id));
  return p;
}

// Overloaded on the record type, which is how List picks the right children for its elements.
inline Children ChildrenOf(const Pnt& p) { return {{"Lon", p.Lon}, {"Lat", p.Lat}}; }

inline std::string Describe(const Pnt& p) { return std::string("Lon=") + p.Lon + " Lat=" + p.Lat; }

inline Rn SampleRn(int id) {
  Rn r{};
  int32_t base = 1000 * id;
  // Alternates between 0 and 1, so neighbouring ids differ here, while ids 1 and 3 share the value
  // 1.
  r.LocFlag = id % 2;
  r.LinkFlag = base + 1;
  Put(r.NLCode, "NL" + std::to_string(id));
  Put(r.Name, "Crossing " + std::to_string(id));
  r.Time = base + 2;
  r.DSec = base + 3;
  r.Dist = base + 4;
  // The negative number of this record: id 2 gives -2005.
  r.ICType = -(base + 5);
  r.Toll_SS = base + 6;
  r.Toll_S = base + 7;
  r.Toll_M = base + 8;
  r.Toll_L = base + 9;
  r.Toll_LL = base + 10;
  Put(r.Lon, "139.7" + std::to_string(id));
  Put(r.Lat, "35.7" + std::to_string(id));
  return r;
}

// Lon and Lat come last here, whereas a Loc has them right after Node.
inline Children ChildrenOf(const Rn& r) {
  return {{"LocFlag", Num(r.LocFlag)},
          {"LinkFlag", Num(r.LinkFlag)},
          {"NLCode", r.NLCode},
          {"Name", r.Name},
          {"Time", Num(r.Time)},
          {"DSec", Num(r.DSec)},
          {"Dist", Num(r.Dist)},
          {"ICType", Num(r.ICType)},
          {"Toll_SS", Num(r.Toll_SS)},
          {"Toll_S", Num(r.Toll_S)},
          {"Toll_M", Num(r.Toll_M)},
          {"Toll_L", Num(r.Toll_L)},
          {"Toll_LL", Num(r.Toll_LL)},
          {"Lon", r.Lon},
          {"Lat", r.Lat}};
}

// No std::string is needed at the front, because Num already returns one and the first + has it as
// an operand.
inline std::string Describe(const Rn& r) {
  return "LocFlag=" + Num(r.LocFlag) + " LinkFlag=" + Num(r.LinkFlag) + " NLCode=" + r.NLCode +
         " Name=" + r.Name + " Time=" + Num(r.Time) + " DSec=" + Num(r.DSec) +
         " Dist=" + Num(r.Dist) + " ICType=" + Num(r.ICType) + " Toll_SS=" + Num(r.Toll_SS) +
         " Toll_S=" + Num(r.Toll_S) + " Toll_M=" + Num(r.Toll_M) + " Toll_L=" + Num(r.Toll_L) +
         " Toll_LL=" + Num(r.Toll_LL) + " Lon=" + r.Lon + " Lat=" + r.Lat;
}

inline Trd SampleTrd(int id) {
  Trd t{};
  int32_t base = 1000 * id;
  // The In and Out names carry different prefixes, so a mix-up of the two ends shows in the text:
  // id 1 gives "InRoad1" and "OutRoad1".
  Put(t.InRdName, "InRoad" + std::to_string(id));
  Put(t.InICName, "InIC" + std::to_string(id));
  Put(t.OutRdName, "OutRoad" + std::to_string(id));
  Put(t.OutICName, "OutIC" + std::to_string(id));
  t.Toll_SS = base + 1;
  t.Toll_S = base + 2;
  t.Toll_M = -(base + 3);
  t.Toll_L = base + 4;
  t.Toll_LL = base + 5;
  t.Dist = base + 6;
  return t;
}

// The four names come first, then the tolls, and Dist closes the record.
inline Children ChildrenOf(const Trd& t) {
  return {{"InRdName", t.InRdName},   {"InICName", t.InICName},    {"OutRdName", t.OutRdName},
          {"OutICName", t.OutICName}, {"Toll_SS", Num(t.Toll_SS)}, {"Toll_S", Num(t.Toll_S)},
          {"Toll_M", Num(t.Toll_M)},  {"Toll_L", Num(t.Toll_L)},   {"Toll_LL", Num(t.Toll_LL)},
          {"Dist", Num(t.Dist)}};
}

inline std::string Describe(const Trd& t) {
  return std::string("InRdName=") + t.InRdName + " InICName=" + t.InICName +
         " OutRdName=" + t.OutRdName + " OutICName=" + t.OutICName + " Toll_SS=" + Num(t.Toll_SS) +
         " Toll_S=" + Num(t.Toll_S) + " Toll_M=" + Num(t.Toll_M) + " Toll_L=" + Num(t.Toll_L) +
         " Toll_LL=" + Num(t.Toll_LL) + " Dist=" + Num(t.Dist);
}

inline NWInfo SampleNWInfo() {
  NWInfo n{};
  Put(n.Folder, "NW2024");
  Put(n.Note, "Road network 2024");
  // The two flags hold opposite values, so that exchanging them would be noticed.
  n.IsDetailExist = 1;
  n.IsTollExist = 0;
  // The text has 38 characters, so the field needs at least 39 bytes; in a shorter one Put would
  // cut off the closing brace.
  Put(n.NWID, "{11111111-2222-3333-4444-555555555555}");
  Put(n.NWID_WithoutSpeed, "{66666666-7777-8888-9999-000000000000}");
  return n;
}

// The flags travel as the words true and false, while Describe prints the stored number. The two
// agree for 0 and 1; a flag of 2 would be sent as true but described as 2.
inline Children ChildrenOf(const NWInfo& n) {
  return {{"Folder", n.Folder},
          {"Note", n.Note},
          {"IsDetailExist", n.IsDetailExist != 0 ? "true" : "false"},
          {"IsTollExist", n.IsTollExist != 0 ? "true" : "false"},
          {"NWID", n.NWID},
          {"NWID_WithoutSpeed", n.NWID_WithoutSpeed}};
}

inline std::string Describe(const NWInfo& n) {
  return std::string("Folder=") + n.Folder + " Note=" + n.Note +
         " IsDetailExist=" + Num(n.IsDetailExist) + " IsTollExist=" + Num(n.IsTollExist) +
         " NWID=" + n.NWID + " NWID_WithoutSpeed=" + n.NWID_WithoutSpeed;
}

inline Param SampleParam() {
  Param p{};
  // The numbers follow the field order from 1 to 18, also inside the texts ("StartNode12",
  // "139.13", "35.14") and as 16000 for the range, so a wrong value tells which field it came
  // from. The 11th and 18th are negative.
  p.Datum = 1;
  p.CoordinateFormat = 2;
  p.CalcKind = 3;
  p.NotUseHiway = 4;
  p.LocsOutput = 5;
  p.PntsOutput = 6;
  p.RnsOutput = 7;
  p.TrdsOutput = 8;
  p.CalcRoute_HighwayOutput = 9;
  p.CalcRoute_TollOutput = 10;
  p.CalcRoute_RouteKind = -11;
  Put(p.CalcArea_StartNode, "StartNode12");
  Put(p.CalcArea_StartLon, "139.13");
  Put(p.CalcArea_StartLat, "35.14");
  p.CalcArea_AreaKind = 15;
  p.CalcArea_Range = 16000;
  p.CalcArea_PolygonLevel = 17;
  p.CalcArea_AreaDirection = -18;
  return p;
}

// The CalcRoute_ and CalcArea_ fields are flat children with the prefix in their names, not nested
// elements.
inline Children ChildrenOf(const Param& p) {
  return {{"Datum", Num(p.Datum)},
          {"CoordinateFormat", Num(p.CoordinateFormat)},
          {"CalcKind", Num(p.CalcKind)},
          {"NotUseHiway", Num(p.NotUseHiway)},
          {"LocsOutput", Num(p.LocsOutput)},
          {"PntsOutput", Num(p.PntsOutput)},
          {"RnsOutput", Num(p.RnsOutput)},
          {"TrdsOutput", Num(p.TrdsOutput)},
          {"CalcRoute_HighwayOutput", Num(p.CalcRoute_HighwayOutput)},
          {"CalcRoute_TollOutput", Num(p.CalcRoute_TollOutput)},
          {"CalcRoute_RouteKind", Num(p.CalcRoute_RouteKind)},
          {"CalcArea_StartNode", p.CalcArea_StartNode},
          {"CalcArea_StartLon", p.CalcArea_StartLon},
          {"CalcArea_StartLat", p.CalcArea_StartLat},
          {"CalcArea_AreaKind", Num(p.CalcArea_AreaKind)},
          {"CalcArea_Range", Num(p.CalcArea_Range)},
          {"CalcArea_PolygonLevel", Num(p.CalcArea_PolygonLevel)},
          {"CalcArea_AreaDirection", Num(p.CalcArea_AreaDirection)}};
}

inline std::string Describe(const Param& p) {
  return "Datum=" + Num(p.Datum) + " CoordinateFormat=" + Num(p.CoordinateFormat) +
         " CalcKind=" + Num(p.CalcKind) + " NotUseHiway=" + Num(p.NotUseHiway) +
         " LocsOutput=" + Num(p.LocsOutput) + " PntsOutput=" + Num(p.PntsOutput) +
         " RnsOutput=" + Num(p.RnsOutput) + " TrdsOutput=" + Num(p.TrdsOutput) +
         " CalcRoute_HighwayOutput=" + Num(p.CalcRoute_HighwayOutput) +
         " CalcRoute_TollOutput=" + Num(p.CalcRoute_TollOutput) +
         " CalcRoute_RouteKind=" + Num(p.CalcRoute_RouteKind) +
         " CalcArea_StartNode=" + p.CalcArea_StartNode +
         " CalcArea_StartLon=" + p.CalcArea_StartLon + " CalcArea_StartLat=" + p.CalcArea_StartLat +
         " CalcArea_AreaKind=" + Num(p.CalcArea_AreaKind) +
         " CalcArea_Range=" + Num(p.CalcArea_Range) +
         " CalcArea_PolygonLevel=" + Num(p.CalcArea_PolygonLevel) +
         " CalcArea_AreaDirection=" + Num(p.CalcArea_AreaDirection);
}

// The identity the service echoes (its URL element is spelled WSUrl).
inline Children EnvironChildren() {
  // User, UUID and host differ from those UseServer sets, so an echoed identity can be told from
  // the one sent; the port is 8080 in both. HWUID is present but empty, which is not the same as
  // leaving it out.
  return {{"UserID", "user-x"},
          {"UUID", "uuid-x"},
          {"HWUID", ""},
          {"WSUrl", "http://service.example/RVWS"},
          {"Host", "service.example"},
          {"Port", "8080"}};
}

// Record elements of several records inside their list element
// ("Locs" of "Loc" and so on).
template <typename T>
std::string List(const std::string& list, const std::string& item, const std::vector<T>& records) {
  // An empty vector gives an empty list element. A ChildrenOf for a further record type must stand
  // above this template unless it lives in the record's own namespace, since the name is looked up
  // here and, by argument, there.
  std::string inner;
  for (const T& r : records) inner += Record(item, ChildrenOf(r));
  return Element(list, inner);
}

// ---------------------------------------------------------------------------
// Answers.

// The InvokeService answer element: the result text and the content of
// DistCalc.
inline std::string InvokeAnswer(const std::string& result, const std::string& dist_calc) {
  // The start tag is written by hand because Element would repeat the attribute in the end tag.
  // The default namespace declared on it covers the children, so they need no prefix.
  return std::string("<InvokeServiceResponse xmlns=\"") + kRvwsNamespace + "\">" +
         Element("InvokeServiceResult", result) + Element("DistCalc", dist_calc) +
         "</InvokeServiceResponse>";
}

// The same inside the usual envelope.
inline Reply InvokeReply(const std::string& result, const std::string& dist_calc) {
  // SoapReply fixes the prefix at soap; use EnvelopeBody with BodyReply where the prefix or the
  // prologue matters.
  return SoapReply(InvokeAnswer(result, dist_calc));
}

// A whole response body: XML declaration, `prologue` (a document type
// declaration, say), then the envelope written with `prefix`.
inline std::string EnvelopeBody(const std::string& inner, const std::string& prologue = "",
                                const std::string& prefix = "soap") {
  // The XML declaration must be the very first thing in a document, so the prologue comes after
  // it. The prefix must not be empty: "s" gives <s:Envelope xmlns:s=...>, but an empty one would
  // leave a bare colon.
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + prologue + "<" + prefix +
         ":Envelope xmlns:" + prefix + "=\"" + kSoapNamespace + "\"><" + prefix + ":Body>" + inner +
         "</" + prefix + ":Body></" + prefix + ":Envelope>";
}

// Sets the status and the body and leaves the other fields at their defaults; the body may be
// malformed on purpose, as nothing here looks into it.
inline Reply BodyReply(std::string body, int status = 200) {
  Reply reply;
  reply.status = status;
  reply.body = std::move(body);
  return reply;
}

// Sets the distance identity, with the server's URL as the endpoint, and
// starts from no locations and zero parameters (as a fresh load does, so
// that the tests also run one after another in one process).  Every wait
// for the network is bounded by 10 s without progress.
inline int UseServer(const SoapServer& server) {
  NVX_RVWS_SetTimeout(10000, 10000, 10000);
  NVX_RVWS_ClearLocs();
  Param zero{};
  NVX_RVWS_SetParam(&zero);
  Environ env{};
  Put(env.UserID, "user1");
  Put(env.UUID, "uuid-1");
  // Put cuts a URL that is longer than the field. The server must outlive the library calls that
  // are to reach it.
  Put(env.WSURL, server.Url());
  Put(env.Host, "example.host");
  env.Port = 8080;
  // The result is that of setting the identity, so a test can check it before it goes on.
  return NVX_RVWS_SetEnviron(&env);
}

}  // namespace kolvarin_test::responses

#endif  // KOLVARIN_TESTS_SUPPORT_RESPONSES_H_
