// SOAP 1.1 as the simulator reads and writes it: the envelope of a request
// checked and its operation element found (any prefixes, default or
// prefixed namespaces), element lookup by local name, and answers and faults
// written with the "soap" envelope prefix.
#ifndef KOLVARIN_TOOLS_SIM_SOAP_H_
#define KOLVARIN_TOOLS_SIM_SOAP_H_

#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace kolvarin::sim {

enum class Service { kRvws, kKpws, kRvadmin };

constexpr std::string_view kSoapEnvelopeNamespace = "http://schemas.xmlsoap.org/soap/envelope/";

// The namespace of a service's elements, "http://ws.kolvarin.example/RVWS"
// and so on.
std::string_view ServiceNamespace(Service service);

// A request the simulator refuses as a whole: answered with a SOAP fault
// and the HTTP status 500.
struct Fault {
  std::string code;  // "Client", "Server", "VersionMismatch" or "MustUnderstand"
  std::string text;
};

// A request whose envelope is sound.
struct Request {
  pugi::xml_document document;
  pugi::xml_node operation;  // the first element of the Body
  Service service = Service::kRvws;
  std::string name;  // the operation element's local name
};

// Parses the request and checks its envelope: a SOAP 1.1 Envelope (any
// prefix) holding a Body, no Header entry that must be understood, and an
// operation element in one of the three service namespaces.  False with the
// fault to answer otherwise.
bool ReadRequest(std::string_view body, Request* request, Fault* fault);

// The local name of an element ("CalcRoute" for "ns1:CalcRoute").
std::string_view LocalName(pugi::xml_node node);

// The first child element of that local name, or a null node.
pugi::xml_node Child(pugi::xml_node parent, std::string_view local_name);

// The text of an element: its character data (CDATA included), or "" for a
// null node.
std::string Text(pugi::xml_node node);

// The text of the child element `local_name`, or "".
std::string ChildText(pugi::xml_node parent, std::string_view local_name);

// Calls visit(child) for each child element of that local name, in order.
template <typename Visit>
void ForEachChild(pugi::xml_node parent, std::string_view local_name, Visit visit) {
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element && LocalName(c) == local_name) visit(c);
  }
}

// An answer: the soap:Envelope and soap:Body, holding the element
// "<operation>Response" in the service's namespace.
class Answer {
 public:
  Answer(Service service, std::string_view operation);
  Answer(const Answer&) = delete;
  Answer& operator=(const Answer&) = delete;

  pugi::xml_node response() const { return response_; }
  std::string Serialize() const;

  // Appends markup that is already XML (elements holding numbers, as a
  // long list of shape points is written) under `parent`; the answer
  // carries it as it stands.  Building such a list element by element would
  // cost a document node for every element and every text.
  void AddMarkup(pugi::xml_node parent, std::string markup);

 private:
  pugi::xml_document document_;
  pugi::xml_node response_;
  std::vector<std::string> markups_;
};

// The body of a SOAP fault answer.
std::string FaultText(const Fault& fault);

// Appending elements to an answer.  Texts are made safe for XML (XmlSafe).
pugi::xml_node Add(pugi::xml_node parent, const char* name, std::string_view text);
pugi::xml_node AddInt(pugi::xml_node parent, const char* name, long long value);
pugi::xml_node AddFixed(pugi::xml_node parent, const char* name, double value, int decimals);
pugi::xml_node AddBool(pugi::xml_node parent, const char* name, bool value);

}  // namespace kolvarin::sim

#endif  // KOLVARIN_TOOLS_SIM_SOAP_H_
