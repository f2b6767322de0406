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

#include "kolvarin.h"
#include "records/record_table.h"

namespace kolvarin::xml {

// The three services.
enum class Service { kRvws, kKpws, kRvadmin };

// Namespace URI of a service ("<base>/RVWS" and so on).
std::string ServiceNamespace(Service service);

// The fixed pieces of an envelope around the identity and the body.
struct Envelope {
  Service service;
  // The generic commands: the service, and with it the envelope, follow the
  // command text (see ForCommand).
  bool by_command = false;
  // The command wrapper before the identity ("DistCalc" or
  // "KPWSGeoCommand"); empty for the other operations.
  std::string_view command_element;
  bool takes_body = true;  // the operation's body follows the identity
  std::string_view tail;   // what precedes the operation's end tag
  // A placeholder block after the identity: `block_repeat` copies of
  // `block_item` between `block_open` and `block_close`, or one empty record
  // of `empty_record`.
  std::string_view block_open;
  std::string_view block_item;
  int block_repeat = 0;
  std::string_view block_close;
  const records::RecordTable* empty_record = nullptr;
};

// The envelopes of the operations.
extern const Envelope kCalculationEnvelope;  // body, then <NWInfo/>
extern const Envelope kCommandEnvelope;      // either command envelope
extern const Envelope kDistanceCommandEnvelope;
extern const Envelope kGeoCommandEnvelope;
extern const Envelope kDistanceMessageEnvelope;
extern const Envelope kGeoMessageEnvelope;
extern const Envelope kAddressSearchEnvelope;  // body, then <GeoInfo/>
extern const Envelope kUsableNWInfosEnvelope;  // 100 placeholder networks
extern const Envelope kUsableRVServerEnvelope;
extern const Envelope kUsableGeoServerEnvelope;  // no body
extern const Envelope kUserInformationEnvelope;  // one placeholder record

// True when the command text names an operation of the distance service:
// it contains CALCROUTE, CALCOPTROUTE, CALCAREA, GETNETWORKINFO,
// GETNEARESTNODE or ENUMNEARNODE.
bool IsDistanceCommand(std::string_view command);

// The envelope a request takes: for the generic commands the distance or the
// geocoding command envelope, by the command text; else `envelope` itself.
const Envelope& ForCommand(const Envelope& envelope, std::string_view command);

// Builds the envelope of operation `operation` (as resolved by ForCommand)
// with identity in its Environ element, the command text for the generic
// commands, and the body.  The identity's texts are read within their fields.
void BuildEnvelope(const Envelope& envelope, std::string_view operation, const Environ& identity,
                   std::string_view command, std::string_view body, std::string* out);

// Appends text (code page 932) escaped and converted to UTF-8.  A byte
// sequence that is not code page 932 becomes '?'.
void EscapeAndEncode(std::string* out, std::string_view text);

// Appends <name>raw</name> with raw as it stands (no escaping).
void AppendElement(std::string* out, std::string_view name, std::string_view raw);
// Appends a whole element: <name>value</name>.
void AppendText(std::string* out, std::string_view name, std::string_view text);
void AppendInt(std::string* out, std::string_view name, long long value);
void AppendBool(std::string* out, std::string_view name, int value);
// Appends an integer in decimal: optional minus sign, no leading zeros.
void AppendNumber(std::string* out, long long value);

}  // namespace kolvarin::xml

#endif  // KOLVARIN_XML_REQUEST_TEXT_H_
