// The one network operation of the library: post a SOAP request and return
// the response text, or a code naming the stage that failed.
#ifndef KOLVARIN_TRANSPORT_SOAP_CALL_H_
#define KOLVARIN_TRANSPORT_SOAP_CALL_H_

#include <string>
#include <string_view>

#include "frame/session.h"

namespace kolvarin::transport {

// Options of one exchange, filled from the session's settings.
struct ConnectionOptions {
  int setting = 0;
  std::u16string auto_script_url;
  std::u16string server;
  int port = 0;
  std::u16string user_name;
  std::u16string password;
  int connect_timeout = kDefaultTimeoutMs;
  int send_timeout = kDefaultTimeoutMs;
  int receive_timeout = kDefaultTimeoutMs;
};

// The proxy fields when bit 1 of the setting is on; the time-outs when all
// three are 0 or more (otherwise 600000 ms each).
ConnectionOptions PrepareConnectionOptions(const SessionState& state);

struct SoapRequest {
  const char* url = "";      // endpoint, code page 932
  const char* user_id = "";  // identity values written into the envelope
  const char* uuid = "";
  const char* host = nullptr;  // null: sent empty
  int port = 0;
  std::string_view operation;  // SOAP operation, e.g. "CalcRoute"
  std::string_view body;
  std::string_view command;    // the generic commands' text
};

// Result codes other than success.
enum SoapCallResult {
  kSoapOk = 1,
  kSoapBadUrl = 5000,
  kSoapNoTemplate = 5004,
  kSoapNoResponse = 5006,
  kSoapBadBody = 5008,
  kSoapDefaultProxyFailed = 5100,
  kSoapDiscoveryFailed = 5101,
  kSoapScriptFailed = 5102,
  kSoapNamedProxyFailed = 5103,
};

// Posts the request.  Returns 1 with the UTF-8 body in *response (left
// untouched when the body is empty), or a code from 5000 to 5212.  *status
// receives the HTTP status, or the error number of a failed exchange, and is
// 0 when nothing was sent.
int SoapCall(const ConnectionOptions& options, const SoapRequest& request,
             std::string* response, int* status);

// Runs SoapCall for an export with the session's options, keeping the status
// in TransportStatus.
int Exchange(const SoapRequest& request, std::string* response);

// Writes the message of the code in LastError, with TransportStatus where
// the message has a number.
void ReportConnectionFailure();

}  // namespace kolvarin::transport

#endif  // KOLVARIN_TRANSPORT_SOAP_CALL_H_
