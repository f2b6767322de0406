/*
 * Turns proxy settings, time-outs and limits into one options value, posts a SOAP envelope under
 * it and reports the result as a code, a status and a body. The exchange runs in a fixed order:
 * the URL is converted and split, the proxy chosen, credentials and headers filled in, the request
 * posted, and the outcome mapped to a code. A stage that fails returns at once with its own code.
 * The proxy choice is kept past the post, because its sources and Internet settings select the
 * code of a later failure. The mask for the trace texts is filled before the first event goes out.
 */
#include "transport/soap_call.h"

#include <climits>
#include <string>
#include <utility>

#include "frame/observers.h"
#include "platform/ascii.h"
#include "platform/codepage.h"
#include "platform/http.h"
#include "platform/proxy_config.h"
#include "transport/proxy_choice.h"
#include "transport/trace.h"

namespace kolvarin::transport {
namespace {

// The code of a failed send, by proxy mode; in the user's Internet settings
// mode, by what those settings hold.
int SendFailureCode(int setting, const platform::InternetSettings& ie) {
  // The tests go from the widest bit to the narrowest, so a higher bit counts only when bits 1 and
  // 2 are both on: setting 1 gives the default proxy code, setting 3 the named proxy code.
  if (!(setting & kUseProxy)) return NVX_ERR_SEND_DIRECT;
  if (!(setting & kChosenProxy)) return NVX_ERR_SEND_DEFAULT_PROXY;
  if (setting & kInternetSettings) {
    bool url = !ie.auto_config_url.empty();
    bool server = !ie.proxy_server.empty();
    // Three independent facts make eight codes. Detection on, a script URL present and no server
    // gives NVX_ERR_SEND_USER_DETECT_SCRIPT.
    if (ie.auto_detect) {
      if (url)
        return server ? NVX_ERR_SEND_USER_DETECT_SCRIPT_PROXY : NVX_ERR_SEND_USER_DETECT_SCRIPT;
      return server ? NVX_ERR_SEND_USER_DETECT_PROXY : NVX_ERR_SEND_USER_DETECT;
    }
    if (url) return server ? NVX_ERR_SEND_USER_SCRIPT_PROXY : NVX_ERR_SEND_USER_SCRIPT;
    return server ? NVX_ERR_SEND_USER_PROXY : NVX_ERR_SEND_USER;
  }
  // Discovery is tested before the script, so setting 27 (1 + 2 + 8 + 16) reports discovery.
  // ModeName tests the bits in the same order, which keeps the trace and the code in agreement.
  if (setting & kDiscovery) return NVX_ERR_SEND_DISCOVERY;
  if (setting & kScript) return NVX_ERR_SEND_SCRIPT;
  return NVX_ERR_SEND_NAMED_PROXY;
}

// The code of an answer other than 200, by the proxy sources used.
int StatusCode(int sources, int setting) {
  constexpr int kUser = kSourceInternetSettings;
  // The whole set of bits must match, not single ones: 4 | 8 = 12 selects
  // NVX_ERR_STATUS_USER_DETECT, while 4 | 8 | 32 = 44 selects NVX_ERR_STATUS_USER_DETECT_PROXY.
  switch (sources) {
    case kSourceDiscovery:
      return NVX_ERR_STATUS_DISCOVERY;
    case kUser | kSourceDiscovery:
      return NVX_ERR_STATUS_USER_DETECT;
    case kSourceScript:
      return NVX_ERR_STATUS_SCRIPT;
    case kUser | kSourceScript:
      return NVX_ERR_STATUS_USER_SCRIPT;
    case kUser | kSourceDiscovery | kSourceScript:
      return NVX_ERR_STATUS_USER_DETECT_SCRIPT;
    case kSourceNamed:
      return NVX_ERR_STATUS_NAMED_PROXY;
    case kUser | kSourceNamed:
      return NVX_ERR_STATUS_USER_PROXY;
    case kUser | kSourceDiscovery | kSourceNamed:
      return NVX_ERR_STATUS_USER_DETECT_PROXY;
    case kUser | kSourceScript | kSourceNamed:
      return NVX_ERR_STATUS_USER_SCRIPT_PROXY;
    case kUser | kSourceDiscovery | kSourceScript | kSourceNamed:
      return NVX_ERR_STATUS_USER_DETECT_SCRIPT_PROXY;
    default:
      // Reached with no source at all, and with sets that have no case, such as 4 alone. Only then
      // does the setting decide: 1 gives the default proxy code, 0 the direct one.
      return ((setting & kUseProxy) && !(setting & kChosenProxy)) ? NVX_ERR_STATUS_DEFAULT_PROXY
                                                                  : NVX_ERR_STATUS_DIRECT;
  }
}

// True when proxy ("host:port") is the named proxy of the settings.
bool SameProxy(std::string_view proxy, std::string_view server, int port) {
  // Server "gate" and port 8080 are compared as "gate:8080", without regard to case. An empty
  // server never matches, whatever the port.
  std::string named = std::string(server) + ":" + std::to_string(port);
  return !server.empty() && platform::ascii::EqualsIgnoringCase(proxy, named);
}

// Hands the application's progress handler the figures of the exchange; a
// handler that throws cancels it.
int CallProgress(void* context, long long sent, long long to_send, long long received,
                 long long expected) {
  const auto* sink = static_cast<const ProgressSink*>(context);
  // Lives until the function returns, so the thread stays marked for the whole run of the handler,
  // including when it throws.
  HandlerCall mark;
  try {
    return sink->handler(sent, to_send, received, expected, sink->context);
  } catch (...) {
    // The exception must end here, since the caller is the platform layer in the middle of an
    // exchange. The value 1 asks that layer to cancel.
    return 1;
  }
}

// The proxy mode of a setting, in words.
const char* ModeName(int setting) {
  if (!(setting & kUseProxy)) return "direct";
  if (!(setting & kChosenProxy)) return "the machine's default configuration";
  if (setting & kInternetSettings) return "the user's Internet settings";
  if (setting & kDiscovery) return "automatic discovery";
  if (setting & kScript) return "configuration script";
  return "named proxy";
}

// The proxy event: the mode, what it read, the sources used (the stage
// value of the status codes) and the proxy chosen.
std::string DescribeProxy(const ConnectionOptions& options, const ProxyChoice& choice,
                          const platform::HttpRequest& http) {
  std::string out = "Setting " + std::to_string(options.setting) + ": " + ModeName(options.setting);
  int setting = options.setting;
  // Only a chosen mode has details to show; for settings 0 and 1 the mode's name says it all.
  if ((setting & kUseProxy) && (setting & kChosenProxy)) {
    if (setting & kInternetSettings) {
      const platform::InternetSettings& ie = choice.internet_settings;
      out += std::string("; automatic detection ") + (ie.auto_detect ? "on" : "off");
      if (!ie.auto_config_url.empty()) out += "; configuration script " + ie.auto_config_url;
      if (!ie.proxy_server.empty()) out += "; proxy server " + ie.proxy_server;
    } else if (!(setting & kDiscovery) && (setting & kScript)) {
      out += " " + OptionText(options.auto_script_url);
    } else if (!(setting & kDiscovery)) {
      out += " " + OptionText(options.server) + ":" + std::to_string(options.port);
    }
  }
  out += "; sources " + std::to_string(choice.sources);
  // Must come before the lines that read http.proxy, which SoapCall has not filled in when the
  // choice failed.
  if (choice.failure != 0) {
    out += "; no proxy could be set: code " + std::to_string(choice.failure);
    return out;
  }
  if (choice.from_script) {
    // An empty proxy after a script ran means that the script chose a direct connection, so it is
    // reported as an answer and not as a missing one.
    out += "; the script answered " +
           (http.proxy.empty() ? std::string("DIRECT") : "PROXY " + http.proxy);
  }
  out += http.proxy.empty() ? "; no proxy" : "; proxy " + http.proxy;
  if (http.proxy_credentials) {
    // The password itself is never put into the text; the mask string stands in its place even
    // before SecretMask runs.
    out += "; credentials of user \"" + http.proxy_user + "\", password " + kMasked;
    out += http.proxy_basic_allowed ? ", any scheme" : ", only schemes that hide the password";
  }
  return out;
}

// The connection event.
std::string DescribeConnection(const platform::HttpRequest& http,
                               const platform::HttpResponse& response) {
  using Connection = platform::HttpResponse::Connection;
  std::string out;
  switch (response.connection) {
    case Connection::kNone:
      out = "no connection was made";
      break;
    case Connection::kNew:
      out = "new connection";
      break;
    case Connection::kKept:
      out = "the kept connection, used again";
      break;
    case Connection::kReplaced:
      out = "new connection: the kept one had been closed";
      break;
  }
  // Without a connection there is no peer to name, so the text ends after the first phrase.
  if (response.connection != Connection::kNone) {
    out += http.proxy.empty() ? " to " + http.url.host + ":" + std::to_string(http.url.port)
                              : " to the proxy " + http.proxy;
    if (http.tls) out += ", TLS";
    out += http.keep_alive ? "; kept for the next exchange" : "; closed after the exchange";
  }
  return out;
}

// The status event.
std::string DescribeOutcome(const platform::HttpResponse& response) {
  using Outcome = platform::HttpResponse::Outcome;
  switch (response.outcome) {
    case Outcome::kAnswered:
      return "status " + std::to_string(response.status);
    case Outcome::kNotSent:
      return "not sent: " + DescribeError(response.error);
    case Outcome::kNoAnswer:
      return "sent, no answer: " + DescribeError(response.error);
    case Outcome::kBrokenBody:
      return "status " + std::to_string(response.status) +
             ", the body broke off: " + DescribeError(response.error);
  }
  // Each listed outcome returns above; this covers a value outside the enumeration.
  return DescribeError(response.error);
}

// The events of a finished exchange, in the order its heads went and came.
void TraceExchange(const TraceSink& sink, const SecretMask& mask, const platform::HttpRequest& http,
                   const platform::HttpResponse& response) {
  Emit(sink, NVX_TRACE_CONNECTION, DescribeConnection(http, response));
  bool body_traced = false;
  for (const platform::HttpResponse::Head& head : response.heads) {
    if (head.sent) {
      Emit(sink, NVX_TRACE_REQUEST_HEAD, mask.Apply(head.text));
      // A CONNECT head only asks the proxy for a tunnel and carries no envelope, so no body event
      // follows it. The search is tied to position 0, so the word elsewhere in the head does not
      // count. A request sent twice gives a body event after each of its heads.
      if (head.text.rfind("CONNECT ", 0) != 0) {
        Emit(sink, NVX_TRACE_REQUEST_BODY, mask.Apply(http.body));
        body_traced = true;
      }
    } else {
      Emit(sink, NVX_TRACE_RESPONSE_HEAD, mask.Apply(head.text));
    }
  }
  // A request that never went out: its body as it would have gone.
  if (!body_traced) Emit(sink, NVX_TRACE_REQUEST_BODY, mask.Apply(http.body));
  if (!response.body.empty()) Emit(sink, NVX_TRACE_RESPONSE_BODY, mask.Apply(response.body));
  // Comes last and also for failed exchanges, so the trace ends with the reason.
  Emit(sink, NVX_TRACE_STATUS, DescribeOutcome(response));
}

}  // namespace

ConnectionOptions ConnectionOptionsFor(const ProxySettings& proxy, const Timeouts& timeouts,
                                       const ExchangeLimits& limits,
                                       const ConnectionFeatures& features) {
  ConnectionOptions options;
  // With bit 1 off the setting stays 0 and the proxy fields stay empty: a setting of 6 is taken as
  // direct, and leftover credentials do not reach the exchange.
  if (proxy.setting & kUseProxy) {
    options.setting = proxy.setting;
    options.auto_script_url = proxy.auto_script_url;
    options.server = proxy.server;
    options.port = proxy.port;
    options.user_name = proxy.user_name;
    options.password = proxy.password;
  }
  // All or nothing: one negative value leaves the three defaults in place, so 5000, -1, 5000 does
  // not keep either 5000.
  if (timeouts.connect >= 0 && timeouts.send >= 0 && timeouts.receive >= 0) {
    options.connect_timeout = timeouts.connect;
    options.send_timeout = timeouts.send;
    options.receive_timeout = timeouts.receive;
  }
  // An explicit total wins, even 0, which means no bound. Otherwise 10000, 20000 and 30000 add up
  // to 60000, and a single 0 among them leaves the total at 0, as one unbounded phase makes the
  // sum meaningless.
  if (limits.total_timeout != kTotalTimeoutFromTimeouts) {
    options.total_timeout = limits.total_timeout;
  } else if (options.connect_timeout > 0 && options.send_timeout > 0 &&
             options.receive_timeout > 0) {
    // Added as long long because three int values can exceed INT_MAX: three times 1000000000 is
    // 3000000000, which is then cut to INT_MAX.
    long long sum = static_cast<long long>(options.connect_timeout) + options.send_timeout +
                    options.receive_timeout;
    options.total_timeout = sum > INT_MAX ? INT_MAX : static_cast<int>(sum);
  }
  // Zero and negative limits fall back to the default, so the size is positive when SoapCall later
  // casts it to an unsigned type.
  options.max_answer_size =
      limits.max_answer_size > 0 ? limits.max_answer_size : kDefaultMaxAnswerSize;
  options.keep_alive = features.keep_alive;
  options.compression = features.compression;
  return options;
}

SoapAnswer SoapCall(const ConnectionOptions& options, const SoapRequest& request) {
  SoapAnswer answer;
  const TraceSink& trace = options.trace;
  SecretMask mask;
  // The mask is filled before any event, and only for a trace, since nothing else uses it.
  if (trace) {
    for (const std::string& secret : request.secrets) mask.Add(secret);
    mask.Add(OptionText(options.password));
  }
  std::string url_text;
  platform::UrlParts url;
  // The conversion is strict here, so a URL with invalid code page 932 bytes is refused and not
  // sent in an altered form.
  if (!platform::Cp932ToUtf8(request.url, &url_text) || !platform::SplitUrl(url_text, &url)) {
    if (trace) {
      // Converted again with substitutes so that the trace can show even a URL that the strict
      // conversion refused.
      platform::Cp932ToUtf8(request.url, &url_text, platform::OnInvalid::kSubstitute);
      Emit(trace, NVX_TRACE_CALL, mask.Apply(request.operation + " " + url_text));
      Emit(trace, NVX_TRACE_STATUS, "not sent: the URL is no http or https URL");
    }
    // The status stays 0, which tells the caller that nothing was sent.
    answer.code = NVX_ERR_BAD_URL;
    return answer;
  }

  platform::HttpRequest http;
  http.url = url;
  http.tls = url.scheme == "https" || url.port == 443;
  if (trace) {
    std::string target =
        std::string(http.tls ? "https" : "http") + "://" +
        (url.host.find(':') != std::string::npos ? "[" + url.host + "]" : url.host) + ":" +
        std::to_string(url.port) + url.target;
    Emit(trace, NVX_TRACE_CALL, mask.Apply(request.operation + " " + target));
  }

  ProxyChoice choice = ChooseProxy(options, url_text, url, http.tls);
  if (choice.failure != 0) {
    if (trace) Emit(trace, NVX_TRACE_PROXY, mask.Apply(DescribeProxy(options, choice, http)));
    answer.code = choice.failure;
    return answer;
  }
  // Moves only the proxy text. From here on http.proxy is the one to read, while the other fields
  // of choice are still needed for the trace and the codes.
  http.proxy = std::move(choice.proxy);
  // Either a user name or a password is enough to count as credentials. They are dropped for a
  // direct connection, which has no proxy to receive them.
  bool credentials =
      (options.setting & kUseProxy) && (!options.user_name.empty() || !options.password.empty());
  if (credentials && !http.proxy.empty()) {
    http.proxy_credentials = true;
    http.proxy_user = OptionText(options.user_name);
    http.proxy_password = OptionText(options.password);
    // A proxy that a configuration script named (a script the network may
    // have planted) is not trusted with the password in the clear: it gets
    // the credentials only by schemes that do not reveal them, unless it is
    // the proxy the settings name themselves.
    http.proxy_basic_allowed =
        !choice.from_script || SameProxy(http.proxy, OptionText(options.server), options.port);
  }

  // The header table of every service: only the SOAPAction differs.
  http.headers.push_back("SOAPAction: \"" + request.action + "\"");
  http.headers.push_back("Content-type: text/xml; charset=\"utf-8\"");
  http.headers.push_back("User-Agent: NVX Kolvarin");
  // A request without proxy credentials carries empty Basic ones, which the
  // services' proxies expect; real credentials go to the proxy only when it
  // asks for them, so the empty ones are then left out.
  if (!http.proxy_credentials) http.headers.push_back("Proxy-Authorization: Basic Og==");
  http.headers.push_back("Cache-Control: no-cache");
  // Compressed answers only when asked for: the services' own header table
  // has no such header.
  if (options.compression) http.headers.push_back("Accept-Encoding: gzip, deflate");

  http.connect_timeout_ms = options.connect_timeout;
  http.send_timeout_ms = options.send_timeout;
  http.receive_timeout_ms = options.receive_timeout;
  http.total_timeout_ms = options.total_timeout;
  http.max_body_bytes = static_cast<std::size_t>(options.max_answer_size);
  http.body = request.envelope;
  http.keep_alive = options.keep_alive;
  http.compression = options.compression;
  http.record = static_cast<bool>(trace);
  // With a trace the filter stays unset here, which also switches off the filtering after the
  // answer, so the trace and the caller get the body unfiltered.
  if (!trace) http.body_filter = request.body_filter;
  if (options.progress.handler != nullptr) {
    http.progress = CallProgress;
    // The const is cast away only to fit the context pointer; CallProgress restores it and writes
    // nothing. The pointer refers to the caller's options, which must live until HttpPost returns.
    http.progress_context = const_cast<ProgressSink*>(&options.progress);
  }
  // Waits until the credentials are set, because DescribeProxy reads them from http.
  if (trace) Emit(trace, NVX_TRACE_PROXY, mask.Apply(DescribeProxy(options, choice, http)));

  platform::HttpResponse response = platform::HttpPost(http);
  // Runs before the outcome is judged, so failures are traced too, and before the body is moved
  // into the answer.
  if (trace) {
    TraceExchange(trace, mask, http, response);
    answer.timings = response.timings;
  }
  using Outcome = platform::HttpResponse::Outcome;
  switch (response.outcome) {
    case Outcome::kNotSent:
      // For the three failed outcomes the status holds the error number, such as 12002, and not an
      // HTTP status.
      answer.status = response.error;
      answer.code = SendFailureCode(options.setting, choice.internet_settings);
      return answer;
    case Outcome::kNoAnswer:
      answer.status = response.error;
      answer.code = NVX_ERR_NO_RESPONSE;
      return answer;
    case Outcome::kBrokenBody:
      answer.status = response.error;
      answer.code = NVX_ERR_BROKEN_BODY;
      return answer;
    case Outcome::kAnswered:
      break;
  }
  answer.status = response.status;
  // Any other status is a failure, 204 and 500 included. The body is then left out of the answer,
  // so a SOAP fault sent with status 500 shows only as a code and a status.
  if (response.status != 200) {
    answer.code = StatusCode(choice.sources, options.setting);
    return answer;
  }
  answer.code = kSoapOk;
  // The filter must run exactly once: this step is skipped when the platform layer has already
  // filtered the body while receiving it.
  if (http.body_filter != nullptr && !response.body_filtered) {
    // The platform layer received the body whole.
    platform::FilterWholeBody(*http.body_filter, &response.body);
  }
  answer.body = std::move(response.body);
  return answer;
}

}  // namespace kolvarin::transport
