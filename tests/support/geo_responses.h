// Helpers of the exchange tests of the administration service, the service
// messages, the generic geocoding command and the address searches: the
// request envelopes the library must send, the answers the tests script,
// identities, and an endpoint that refuses every connection.
//
// Identity texts used here are plain ASCII without markup characters, so
// that the element text and the field are the same bytes.
#ifndef KOLVARIN_TESTS_SUPPORT_GEO_RESPONSES_H_
#define KOLVARIN_TESTS_SUPPORT_GEO_RESPONSES_H_

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "kolvarin.h"
#include "support/soap_server.h"
#include "support/test_support.h"

namespace kolvarin_test::geo {

constexpr char kRvwsNs[] = "http://ws.kolvarin.example/RVWS";
constexpr char kKpwsNs[] = "http://ws.kolvarin.example/KPWS";
constexpr char kAdminNs[] = "http://ws.kolvarin.example/RVADMIN";

// The time-outs every exchange test runs with: no wait is unbounded.
inline void BoundWaits() { NVX_RVWS_SetTimeout(5000, 5000, 5000); }

inline std::string Element(const std::string& name, const std::string& inner) {
  return "<" + name + ">" + inner + "</" + name + ">";
}

// An identity with the given endpoint; HWUID is set so that a test sees it
// is never sent.
inline Environ MakeEnviron(const std::string& url, const std::string& user, const std::string& uuid,
                           const std::string& host, int port) {
  Environ e{};
  SetText(e.UserID, user);
  SetText(e.UUID, uuid);
  SetText(e.HWUID, "hw-" + user);
  SetText(e.WSURL, url);
  SetText(e.Host, host);
  e.Port = port;
  return e;
}

// The Environ element of a request: HWUID always empty, Host empty unless
// the operation sends it.
inline std::string EnvironXml(const Environ& e, bool with_host) {
  return "<Environ>" + Element("UserID", e.UserID) + Element("UUID", e.UUID) + "<HWUID></HWUID>" +
         Element("WSURL", e.WSURL) + Element("Host", with_host ? e.Host : "") +
         Element("Port", std::to_string(e.Port)) + "</Environ>";
}

// The whole request body: `before` comes between the operation's start tag
// and the Environ element, `after` between Environ and the end tag.
inline std::string Request(const std::string& op, const std::string& ns,
                           const std::string& environ_xml, const std::string& after,
                           const std::string& before = "") {
  return "<?xml version=\"1.0\"?>\n"
         "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
         " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
         " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
         "<SOAP-ENV:Body><" +
         op + " xmlns=\"" + ns + "\">" + before + environ_xml + after + "</" + op +
         "></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// The SOAPAction header line of an operation.
inline std::string SoapAction(const std::string& ns, const std::string& op) {
  return "SOAPAction: \"" + ns + "/" + op + "\"";
}

// The Environ element of an answer.
inline std::string AnswerEnviron(const Environ& e) {
  return "<Environ>" + Element("UserID", e.UserID) + Element("UUID", e.UUID) +
         Element("HWUID", e.HWUID) + Element("WSURL", e.WSURL) + Element("Host", e.Host) +
         Element("Port", std::to_string(e.Port)) + "</Environ>";
}

// "<OP>Response" holding "<OP>Result" and then `rest`.
inline std::string Answer(const std::string& op, const std::string& ns, const std::string& result,
                          const std::string& rest) {
  return "<" + op + "Response xmlns=\"" + ns + "\">" + Element(op + "Result", result) + rest +
         "</" + op + "Response>";
}

inline std::string GeoInfoXml(const std::string& folder, const std::string& note,
                              const std::string& id) {
  return "<GeoInfo>" + Element("Folder", folder) + Element("Note", note) + Element("GeoID", id) +
         "</GeoInfo>";
}

// An answer that is no XML document.
constexpr char kNotXml[] = "<<this is not xml";

// A 200 answer whose body is `body` as it stands.
inline Reply BodyReply(const std::string& body) {
  Reply reply;
  reply.body = body;
  return reply;
}

// A loopback port with a bound socket that never listens: every connection
// to it is refused at once.
class RefusingEndpoint {
 public:
  RefusingEndpoint() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      throw std::runtime_error("cannot bind on loopback");
    }
    socklen_t length = sizeof address;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~RefusingEndpoint() { close(fd_); }
  RefusingEndpoint(const RefusingEndpoint&) = delete;
  RefusingEndpoint& operator=(const RefusingEndpoint&) = delete;

  std::string Url(const std::string& path = "/Service.asmx") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// The last error a refused connection leaves (no proxy configured).
inline LastError ConnectionRefused() {
  return Failure(5010, "サーバ接続に失敗しました。エラーコード：12029");
}

// Puts a known failure into the last-error store, so that a test can see a
// later success leave it alone.
inline LastError MarkLastError() {
  NVX_RVWS_GetEnviron(nullptr);
  return ReadLastError();
}

// ---------------------------------------------------------------------------
// Address searches.

// The Param element the address searches send for MakeSearchParam().
constexpr char kSearchParamXml[] =
    "<Param><Datum>1</Datum><CoordinateFormat>2</CoordinateFormat>"
    "<SearchFlag>3</SearchFlag></Param>";

inline AddressSearchParam MakeSearchParam() {
  AddressSearchParam p{};
  p.Datum = 1;
  p.CoordinateFormat = 2;
  p.SearchFlag = 3;
  return p;
}

// The UTF-8 form of a text field (up to its terminator or its width).
template <std::size_t W>
std::string TextOf(const char (&field)[W]) {
  return Utf8FromSjis(std::string(field, strnlen(field, W)));
}

// One address of an answer (UTF-8 element texts).
struct AnsweredAddress {
  std::string level, upper, lower, code, address, kana, katakana, zip, lon, lat;
};

inline AnsweredAddress SampleAddress(int i) {
  std::string n = std::to_string(i);
  return {std::to_string(3 + i),  std::to_string(2 + i),
          std::to_string(-4 - i), "1310300" + n,
          "東京都港区芝公園" + n, "しばこうえん" + n,
          "シバコウエン" + n,     "105-001" + n,
          "139.74" + n,           "35.65" + n};
}

// The element `name` holding every child of an address.
inline std::string AddressXml(const std::string& name, const AnsweredAddress& a) {
  return "<" + name + ">" + Element("AddressLevel", a.level) +
         Element("UpperAddressLevel", a.upper) + Element("LowerAddressLevel", a.lower) +
         Element("AddressCode", a.code) + Element("Address", a.address) + Element("Kana", a.kana) +
         Element("KataKana", a.katakana) + Element("Zip", a.zip) + Element("Lon", a.lon) +
         Element("Lat", a.lat) + "</" + name + ">";
}

inline std::string Describe(const AnsweredAddress& a) {
  return "AddressLevel=" + a.level + " UpperAddressLevel=" + a.upper +
         " LowerAddressLevel=" + a.lower + " AddressCode=" + a.code + " Address=" + a.address +
         " Kana=" + a.kana + " KataKana=" + a.katakana + " Zip=" + a.zip + " Lon=" + a.lon +
         " Lat=" + a.lat;
}

inline std::string Describe(const GeoAddressItem& g) {
  return "AddressLevel=" + std::to_string(g.AddressLevel) +
         " UpperAddressLevel=" + std::to_string(g.UpperAddressLevel) +
         " LowerAddressLevel=" + std::to_string(g.LowerAddressLevel) +
         " AddressCode=" + TextOf(g.AddressCode) + " Address=" + TextOf(g.Address) +
         " Kana=" + TextOf(g.Kana) + " KataKana=" + TextOf(g.KataKana) + " Zip=" + TextOf(g.Zip) +
         " Lon=" + TextOf(g.Lon) + " Lat=" + TextOf(g.Lat);
}

// The answer of an address search: "<OP>Result" holding `result`, then
// `rest` (items, count, GeoInfo).
inline std::string SearchAnswer(const std::string& op, const std::string& result,
                                const std::string& rest) {
  return Answer(op, kKpwsNs, result, rest);
}

}  // namespace kolvarin_test::geo

#endif  // KOLVARIN_TESTS_SUPPORT_GEO_RESPONSES_H_
