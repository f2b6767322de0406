// Request text: SOAP envelopes built from fixed pieces, and the helpers every
// request body is written with.
//
// Requests are plain text concatenation into std::string, so nothing can cut
// them: a request is sent whole or not at all.  Every text value goes through
// EscapeAndEncode (code page 932 to UTF-8, with &, < and > escaped); ASCII
// text without those three characters comes out byte for byte.
#ifndef KOLVARIN_XML_REQUEST_TEXT_H_
#define KOLVARIN_XML_REQUEST_TEXT_H_

#include <string>
#include <string_view>

namespace kolvarin::xml {

// The three services.
enum class Service { kRvws, kKpws, kRvadmin };

// Namespace URI of a service ("<base>/RVWS" and so on).
std::string ServiceNamespace(Service service);

// Appends text (code page 932) escaped and converted to UTF-8.  A byte
// sequence that is not code page 932 becomes '?'.
void EscapeAndEncode(std::string* out, std::string_view text);

// Appends a whole element: <name>value</name>.
void AppendText(std::string* out, std::string_view name, std::string_view text);
void AppendInt(std::string* out, std::string_view name, long long value);
void AppendBool(std::string* out, std::string_view name, int value);
// Appends an integer in decimal: optional minus sign, no leading zeros.
void AppendNumber(std::string* out, long long value);

// The values written into the Environ element of every envelope.
struct EnvelopeFields {
  std::string_view operation;  // SOAP operation, e.g. "CalcRoute"
  std::string_view command;    // command text of the two generic commands
  std::string_view user_id;
  std::string_view uuid;
  std::string_view wsurl;
  const char* host = nullptr;  // null: sent as an empty Host element
  int port = 0;
  std::string_view body;  // the operation's own elements
};

// True when the command text names an operation of the distance service.
bool IsDistanceCommand(std::string_view command);

// Builds the envelope of the template chosen by the operation name (and, for
// "InvokeService", the command).  False when no template matches.
bool BuildEnvelope(const EnvelopeFields& fields, std::string* out);

}  // namespace kolvarin::xml

#endif  // KOLVARIN_XML_REQUEST_TEXT_H_
