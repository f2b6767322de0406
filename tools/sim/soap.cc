/*
 * Parses a SOAP 1.1 request into a pugixml tree, checks it from the outside in, and picks out one
 * operation element and the service its namespace belongs to. Answers and faults take the opposite
 * path: they are built as trees under a shared envelope and then written to a string. Nodes are
 * handles into their document, so a Request or an Answer must outlive the nodes taken from it.
 * Large ready-made markup stays outside the answer's tree and is put in only when the answer is
 * serialized.
 */
#include "sim/soap.h"

#include <charconv>
#include <optional>

#include "sim/text.h"

namespace kolvarin::sim {
namespace {

constexpr std::string_view kSoap12Namespace = "http://www.w3.org/2003/05/soap-envelope";
constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

std::string_view PrefixOf(std::string_view qualified) {
  std::size_t colon = qualified.find(':');
  return colon == std::string_view::npos ? std::string_view() : qualified.substr(0, colon);
}

// The namespace a prefix stands for at `node`, by the declarations on it and
// its ancestors; nullopt for an undeclared prefix.
std::optional<std::string_view> Resolve(pugi::xml_node node, std::string_view prefix) {
  // XML binds the prefix "xml" by itself, so it resolves without any declaration in the document.
  if (prefix == "xml") return kXmlNamespace;
  std::string attribute = prefix.empty() ? "xmlns" : "xmlns:" + std::string(prefix);
  // The walk goes outwards, so the nearest declaration wins over one further out. It ends at the
  // document node, whose type is not node_element.
  for (pugi::xml_node n = node; n && n.type() == pugi::node_element; n = n.parent()) {
    pugi::xml_attribute a = n.attribute(attribute.c_str());
    // The view points into the document's own storage and is valid only while the document is. An
    // xmlns="" found here gives an empty namespace and stops the search, which is how an inner
    // element leaves an outer default namespace.
    if (a) return std::string_view(a.value());
  }
  // An unprefixed name with no default declaration is in no namespace. That is a legal state, so
  // it gives an empty view and not nullopt.
  if (prefix.empty()) return std::string_view();
  return std::nullopt;
}

std::optional<std::string_view> NamespaceOf(pugi::xml_node element) {
  return Resolve(element, PrefixOf(element.name()));
}

bool InSoapNamespace(pugi::xml_node element) {
  std::optional<std::string_view> ns = NamespaceOf(element);
  return ns && *ns == kSoapEnvelopeNamespace;
}

// Fills the fault and returns false, so that a check in ReadRequest can refuse and leave in one
// statement.
bool Refuse(Fault* fault, std::string code, std::string text) {
  *fault = Fault{std::move(code), std::move(text)};
  return false;
}

// A Header entry that the receiver must understand: mustUnderstand="1" in
// the envelope's namespace.
pugi::xml_node MustUnderstandEntry(pugi::xml_node header) {
  for (pugi::xml_node entry = header.first_child(); entry; entry = entry.next_sibling()) {
    if (entry.type() != pugi::node_element) continue;
    for (pugi::xml_attribute a = entry.first_attribute(); a; a = a.next_attribute()) {
      std::string_view name = a.name();
      std::string_view prefix = PrefixOf(name);
      // An unprefixed attribute is in no namespace, whatever the default declaration says, so it
      // cannot be the envelope's. For "soap:mustUnderstand" the prefix has 4 characters and the
      // local name starts at 5.
      if (prefix.empty() || name.substr(prefix.size() + 1) != "mustUnderstand") continue;
      // Resolution starts at the entry itself, so a prefix declared on the entry counts as well as
      // one declared on the Envelope.
      std::optional<std::string_view> ns = Resolve(entry, prefix);
      std::string_view value = TrimBlanks(a.value());
      if (ns && *ns == kSoapEnvelopeNamespace && (value == "1" || value == "true")) return entry;
    }
  }
  return {};
}

class StringWriter : public pugi::xml_writer {
 public:
  explicit StringWriter(std::string* out) : out_(out) {}
  // pugixml may deliver the output in several pieces, so each is appended after what the string
  // already holds.
  void write(const void* data, size_t size) override {
    out_->append(static_cast<const char*>(data), size);
  }

 private:
  // Not owned; it must outlive the writer.
  std::string* out_;
};

constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

// Markup stands in the document as a processing instruction of this name
// holding its number, replaced by the markup when the answer is written.
// Texts of the answer cannot hold it: their "<" is written "&lt;".
constexpr char kMarkup[] = "kolvarin-sim-markup";

// The soap:Envelope and soap:Body of an answer; returns the Body.
pugi::xml_node AddEnvelope(pugi::xml_document* document) {
  pugi::xml_node envelope = document->append_child("soap:Envelope");
  // append_attribute's assignment needs a terminated string, hence the temporary; pugixml copies
  // it into the document.
  envelope.append_attribute("xmlns:soap") = std::string(kSoapEnvelopeNamespace).c_str();
  envelope.append_attribute("xmlns:xsi") = "http://www.w3.org/2001/XMLSchema-instance";
  envelope.append_attribute("xmlns:xsd") = "http://www.w3.org/2001/XMLSchema";
  return envelope.append_child("soap:Body");
}

std::string Serialized(const pugi::xml_document& document) {
  // The declaration is put in by hand, and format_no_declaration below keeps pugixml from writing
  // a second one.
  std::string out = kDeclaration;
  StringWriter writer(&out);
  // Raw format adds no indentation or line breaks. Elements without content are written as a start
  // and an end tag, not as a self-closing one.
  document.save(writer, "",
                pugi::format_raw | pugi::format_no_declaration | pugi::format_no_empty_element_tags,
                pugi::encoding_utf8);
  return out;
}

}  // namespace

std::string_view ServiceNamespace(Service service) {
  switch (service) {
    case Service::kRvws:
      return "http://ws.kolvarin.example/RVWS";
    case Service::kKpws:
      return "http://ws.kolvarin.example/KPWS";
    case Service::kRvadmin:
      return "http://ws.kolvarin.example/RVADMIN";
  }
  // Reached only by a value that is none of the enumerators.
  return {};
}

std::string_view LocalName(pugi::xml_node node) {
  std::string_view name = node.name();
  std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Compares local names only; the namespace of the child plays no part.
pugi::xml_node Child(pugi::xml_node parent, std::string_view local_name) {
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element && LocalName(c) == local_name) return c;
  }
  return {};
}

// Joins the direct text children only: "a", a CDATA section "b" and "c" give "abc", while text
// inside nested elements is left out.
std::string Text(pugi::xml_node node) {
  std::string text;
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) text += c.value();
  }
  return text;
}

// A missing child and an empty one both give "", so use Child where the difference matters.
std::string ChildText(pugi::xml_node parent, std::string_view local_name) {
  return Text(Child(parent, local_name));
}

// The checks run in a fixed order and the first that fails decides the fault. The operation,
// service and name are set only on success, but the document is replaced even when the request is
// refused.
bool ReadRequest(std::string_view body, Request* request, Fault* fault) {
  // load_buffer copies the bytes, so `body` need not outlive the call although the request's nodes
  // do.
  pugi::xml_parse_result parsed =
      request->document.load_buffer(body.data(), body.size(), pugi::parse_default);
  if (!parsed) {
    return Refuse(fault, "Client",
                  std::string("the request is not XML: ") + parsed.description() + " at byte " +
                      std::to_string(parsed.offset));
  }
  pugi::xml_node envelope;
  // pugixml accepts several elements at the top level, so the rule of a single document element is
  // enforced here.
  for (pugi::xml_node n = request->document.first_child(); n; n = n.next_sibling()) {
    if (n.type() != pugi::node_element) continue;
    if (envelope)
      return Refuse(fault, "Client", "the request holds more than one document element");
    envelope = n;
  }
  if (!envelope || LocalName(envelope) != "Envelope") {
    return Refuse(fault, "Client", "the request is not a SOAP envelope");
  }
  // The local name was checked first, so an Envelope of another SOAP version gets here and is
  // answered with VersionMismatch instead of Client.
  std::optional<std::string_view> envelope_ns = NamespaceOf(envelope);
  if (!envelope_ns || *envelope_ns != kSoapEnvelopeNamespace) {
    return Refuse(fault, "VersionMismatch",
                  envelope_ns && *envelope_ns == kSoap12Namespace
                      ? "SOAP 1.2 is not served: send a SOAP 1.1 envelope"
                      : "the Envelope is not in the SOAP 1.1 envelope namespace");
  }
  pugi::xml_node body_element;
  for (pugi::xml_node n = envelope.first_child(); n; n = n.next_sibling()) {
    // Text and elements outside the envelope namespace are passed over, not refused.
    if (n.type() != pugi::node_element || !InSoapNamespace(n)) continue;
    if (LocalName(n) == "Header") {
      if (pugi::xml_node entry = MustUnderstandEntry(n)) {
        return Refuse(fault, "MustUnderstand",
                      "the header entry " + std::string(LocalName(entry)) + " is not understood");
      }
    } else if (LocalName(n) == "Body") {
      // The first Body ends the walk, so a Header is examined when it stands before the Body, the
      // place SOAP 1.1 gives it.
      body_element = n;
      break;
    }
  }
  if (!body_element) return Refuse(fault, "Client", "the Envelope holds no Body");
  pugi::xml_node operation;
  // The loop stops once an element is found; later elements of the Body are ignored.
  for (pugi::xml_node n = body_element.first_child(); n && !operation; n = n.next_sibling()) {
    if (n.type() == pugi::node_element) operation = n;
  }
  if (!operation) return Refuse(fault, "Client", "the Body holds no operation");
  // Only an undeclared prefix is refused here. An unprefixed operation with no xmlns has an empty
  // namespace and is refused at the end, with "" in the message.
  std::optional<std::string_view> ns = NamespaceOf(operation);
  if (!ns) {
    return Refuse(fault, "Client",
                  "the prefix of " + std::string(operation.name()) + " is not declared");
  }
  // A new Service needs an entry in this list as well as in ServiceNamespace, or its requests are
  // refused.
  for (Service s : {Service::kRvws, Service::kKpws, Service::kRvadmin}) {
    if (*ns == ServiceNamespace(s)) {
      request->operation = operation;
      request->service = s;
      request->name = std::string(LocalName(operation));
      return true;
    }
  }
  return Refuse(fault, "Client",
                "the operation " + std::string(LocalName(operation)) + " is in the namespace \"" +
                    std::string(*ns) + "\", which no service here serves");
}

Answer::Answer(Service service, std::string_view operation) {
  pugi::xml_node body = AddEnvelope(&document_);
  std::string name = std::string(operation) + "Response";
  response_ = body.append_child(name.c_str());
  // Declared as the default namespace, so the unprefixed elements added below the response belong
  // to the service too.
  response_.append_attribute("xmlns") = std::string(ServiceNamespace(service)).c_str();
}

// Writes the tree, then copies the text piece by piece, putting each stored markup where its
// placeholder stands.
std::string Answer::Serialize() const {
  std::string text = Serialized(document_);
  if (markups_.empty()) return text;
  std::size_t size = text.size();
  // The sum still counts the placeholders, so it is at least the final size and `out` does not
  // have to grow.
  for (const std::string& m : markups_) size += m.size();
  std::string out;
  out.reserve(size);
  // Must match how pugixml writes a processing instruction: name, one space, value.
  const std::string open = std::string("<?") + kMarkup + " ";
  std::size_t from = 0;
  // In "<?kolvarin-sim-markup 12?>" `open` covers 22 characters, the number has end - at - 22 = 2,
  // and copying resumes after the "?>". The search runs over `text`, never over inserted markup.
  for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, from)) {
    std::size_t end = text.find("?>", at);
    std::size_t index = std::stoul(text.substr(at + open.size(), end - at - open.size()));
    out.append(text, from, at - from);
    out.append(markups_.at(index));
    from = end + 2;
  }
  out.append(text, from, std::string::npos);
  return out;
}

void Answer::AddMarkup(pugi::xml_node parent, std::string markup) {
  pugi::xml_node pi = parent.append_child(pugi::node_pi);
  pi.set_name(kMarkup);
  // The number is the index the markup is about to get, so it must be taken before push_back: the
  // first markup is 0.
  pi.set_value(std::to_string(markups_.size()).c_str());
  markups_.push_back(std::move(markup));
}

std::string FaultText(const Fault& fault) {
  pugi::xml_document document;
  pugi::xml_node f = AddEnvelope(&document).append_child("soap:Fault");
  // The child elements of a fault carry no prefix, but the code's value does: "Client" becomes
  // "soap:Client".
  Add(f, "faultcode", "soap:" + fault.code);
  Add(f, "faultstring", fault.text);
  return Serialized(document);
}

pugi::xml_node Add(pugi::xml_node parent, const char* name, std::string_view text) {
  pugi::xml_node element = parent.append_child(name);
  // XmlSafe deals with bytes XML cannot carry; pugixml itself escapes "&" and "<" on writing. An
  // empty text adds no text node.
  if (!text.empty()) element.append_child(pugi::node_pcdata).set_value(XmlSafe(text).c_str());
  return element;
}

pugi::xml_node AddInt(pugi::xml_node parent, const char* name, long long value) {
  // The longest long long, with its sign, takes 20 characters, so the conversion cannot run out of
  // room.
  char digits[24];
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  (void)error;
  pugi::xml_node element = parent.append_child(name);
  // to_chars writes no terminating zero, so the digits go through a std::string before set_value.
  element.append_child(pugi::node_pcdata)
      .set_value(std::string(digits, static_cast<std::size_t>(end - digits)).c_str());
  return element;
}

pugi::xml_node AddFixed(pugi::xml_node parent, const char* name, double value, int decimals) {
  pugi::xml_node element = parent.append_child(name);
  element.append_child(pugi::node_pcdata).set_value(Fixed(value, decimals).c_str());
  return element;
}

pugi::xml_node AddBool(pugi::xml_node parent, const char* name, bool value) {
  pugi::xml_node element = parent.append_child(name);
  element.append_child(pugi::node_pcdata).set_value(value ? "true" : "false");
  return element;
}

}  // namespace kolvarin::sim
