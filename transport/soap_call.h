// The one network operation of the library: post a finished SOAP request and
// return the answer's body, or the code of the stage that failed.
//
// The exchange knows nothing of the session: its options come in as a value
// and its outcome goes out as one.
#ifndef KOLVARIN_TRANSPORT_SOAP_CALL_H_
#define KOLVARIN_TRANSPORT_SOAP_CALL_H_

#include <string>
#include <vector>

#include "frame/settings.h"
#include "kolvarin.h"
#include "platform/http.h"
#include "transport/trace.h"

namespace kolvarin::transport {

// Options of one exchange.
struct ConnectionOptions {
  int setting = 0;  // the proxy Setting bits
  std::u16string auto_script_url;
  std::u16string server;
  int port = 0;
  std::u16string user_name;
  std::u16string password;
  int connect_timeout = kDefaultTimeoutMs;
  int send_timeout = kDefaultTimeoutMs;
  int receive_timeout = kDefaultTimeoutMs;
  int total_timeout = 0;                        // the whole exchange; 0: no bound
  int max_answer_size = kDefaultMaxAnswerSize;  // bytes of the answer's body (decoded)
  bool keep_alive = false;                      // keep the connection for the next exchange
  bool compression = false;                     // ask for a gzip or deflate answer and decode it
  TraceSink trace;                              // where the exchange's trace goes
  ProgressSink progress;                        // who hears of its progress, and may cancel it
};

// The options of an exchange under the given settings: the proxy fields
// when bit 1 of the setting is on; the time-outs when all three are 0 or
// more (otherwise 600000 ms each); the total time-out as the limits say,
// by default the sum of the three (no bound when one of them is 0); the
// connection features as they are.  Trace and progress are left empty.
// Every setting is asked for, so that none can be forgotten.
ConnectionOptions ConnectionOptionsFor(const ProxySettings& proxy, const Timeouts& timeouts,
                                       const ExchangeLimits& limits,
                                       const ConnectionFeatures& features);

// A request ready to go.
struct SoapRequest {
  std::string url;        // the endpoint, code page 932 text as the identity holds it
  std::string action;     // the SOAPAction, e.g. "http://ws.kolvarin.example/RVWS/CalcRoute"
  std::string envelope;   // the whole request body, UTF-8
  std::string operation;  // the operation's name, for the trace
  // Texts the trace must not show (the account's UUID, in the forms the
  // envelope may carry it); needed only when there is a trace.
  std::vector<std::string> secrets;
  // Filters the body of an answer of status 200 (see platform::BodyFilter):
  // SoapAnswer::body is then what the filter kept, whether the platform
  // layer filtered while receiving or not.  Ignored when the options have a
  // trace sink: the trace shows the body as it came, and nothing is
  // filtered.
  platform::BodyFilter* body_filter = nullptr;
};

// The outcome of one exchange.
struct SoapAnswer {
  // kSoapOk when the server answered 200, else an NVX_ERR_ code from 5000 to
  // 5212 naming the stage that failed.
  int code = 0;
  // TransportStatus: the HTTP status, or the error number of a failed
  // exchange (12002 and so on); 0 when nothing was sent.
  int status = 0;
  std::string body;               // code kSoapOk: the answer's body (empty when it had none)
  platform::HttpTimings timings;  // the phases of the exchange, when it was traced
};
inline constexpr int kSoapOk = 1;

// Posts the request with the options' proxy and time-outs and waits for the
// whole answer.  An exchange that outlasts the total time-out ends as a
// receive time-out (12002); an answer whose body is larger than the options
// allow ends as a broken body (5008, 12152).  A progress handler that asks
// to cancel ends it with the status 12017 and the code of the stage it was
// in.  With a trace sink, hands it the events of the exchange, from the
// call and the proxy to the status (the timing and the result are the
// caller's to give).  Throws std::bad_alloc when memory runs out, after
// every resource of the exchange is released.
SoapAnswer SoapCall(const ConnectionOptions& options, const SoapRequest& request);

}  // namespace kolvarin::transport

#endif  // KOLVARIN_TRANSPORT_SOAP_CALL_H_
