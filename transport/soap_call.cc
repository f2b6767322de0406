#include "transport/soap_call.h"

#include <climits>
#include <string>
#include <utility>

#include "platform/ascii.h"
#include "platform/codepage.h"
#include "platform/http.h"
#include "platform/proxy_config.h"
#include "transport/proxy_choice.h"

namespace kolvarin::transport {
namespace {

// The code of a failed send, by proxy mode; in the user's Internet settings
// mode, by what those settings hold.
int SendFailureCode(int setting, const platform::InternetSettings& ie) {
  if (!(setting & kUseProxy)) return NVX_ERR_SEND_DIRECT;
  if (!(setting & kChosenProxy)) return NVX_ERR_SEND_DEFAULT_PROXY;
  if (setting & kInternetSettings) {
    bool url = !ie.auto_config_url.empty();
    bool server = !ie.proxy_server.empty();
    if (ie.auto_detect) {
      if (url)
        return server ? NVX_ERR_SEND_USER_DETECT_SCRIPT_PROXY : NVX_ERR_SEND_USER_DETECT_SCRIPT;
      return server ? NVX_ERR_SEND_USER_DETECT_PROXY : NVX_ERR_SEND_USER_DETECT;
    }
    if (url) return server ? NVX_ERR_SEND_USER_SCRIPT_PROXY : NVX_ERR_SEND_USER_SCRIPT;
    return server ? NVX_ERR_SEND_USER_PROXY : NVX_ERR_SEND_USER;
  }
  if (setting & kDiscovery) return NVX_ERR_SEND_DISCOVERY;
  if (setting & kScript) return NVX_ERR_SEND_SCRIPT;
  return NVX_ERR_SEND_NAMED_PROXY;
}

// The code of an answer other than 200, by the proxy sources used.
int StatusCode(int sources, int setting) {
  constexpr int kUser = kSourceInternetSettings;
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
      return ((setting & kUseProxy) && !(setting & kChosenProxy)) ? NVX_ERR_STATUS_DEFAULT_PROXY
                                                                  : NVX_ERR_STATUS_DIRECT;
  }
}

// True when proxy ("host:port") is the named proxy of the settings.
bool SameProxy(std::string_view proxy, std::string_view server, int port) {
  std::string named = std::string(server) + ":" + std::to_string(port);
  return !server.empty() && platform::ascii::EqualsIgnoringCase(proxy, named);
}

}  // namespace

ConnectionOptions ConnectionOptionsFor(const ProxySettings& proxy, const Timeouts& timeouts,
                                       const ExchangeLimits& limits) {
  ConnectionOptions options;
  if (proxy.setting & kUseProxy) {
    options.setting = proxy.setting;
    options.auto_script_url = proxy.auto_script_url;
    options.server = proxy.server;
    options.port = proxy.port;
    options.user_name = proxy.user_name;
    options.password = proxy.password;
  }
  if (timeouts.connect >= 0 && timeouts.send >= 0 && timeouts.receive >= 0) {
    options.connect_timeout = timeouts.connect;
    options.send_timeout = timeouts.send;
    options.receive_timeout = timeouts.receive;
  }
  if (limits.total_timeout != kTotalTimeoutFromTimeouts) {
    options.total_timeout = limits.total_timeout;
  } else if (options.connect_timeout > 0 && options.send_timeout > 0 &&
             options.receive_timeout > 0) {
    long long sum = static_cast<long long>(options.connect_timeout) + options.send_timeout +
                    options.receive_timeout;
    options.total_timeout = sum > INT_MAX ? INT_MAX : static_cast<int>(sum);
  }
  options.max_answer_size = limits.max_answer_size > 0 ? limits.max_answer_size
                                                        : kDefaultMaxAnswerSize;
  return options;
}

SoapAnswer SoapCall(const ConnectionOptions& options, const SoapRequest& request) {
  SoapAnswer answer;
  std::string url_text;
  platform::UrlParts url;
  if (!platform::Cp932ToUtf8(request.url, &url_text) || !platform::SplitUrl(url_text, &url)) {
    answer.code = NVX_ERR_BAD_URL;
    return answer;
  }

  platform::HttpRequest http;
  http.url = url;
  http.tls = url.scheme == "https" || url.port == 443;

  ProxyChoice choice = ChooseProxy(options, url_text, url, http.tls);
  if (choice.failure != 0) {
    answer.code = choice.failure;
    return answer;
  }
  http.proxy = std::move(choice.proxy);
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

  http.connect_timeout_ms = options.connect_timeout;
  http.send_timeout_ms = options.send_timeout;
  http.receive_timeout_ms = options.receive_timeout;
  http.total_timeout_ms = options.total_timeout;
  http.max_body_bytes = static_cast<std::size_t>(options.max_answer_size);
  http.body = request.envelope;

  platform::HttpResponse response = platform::HttpPost(http);
  using Outcome = platform::HttpResponse::Outcome;
  switch (response.outcome) {
    case Outcome::kNotSent:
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
  if (response.status != 200) {
    answer.code = StatusCode(choice.sources, options.setting);
    return answer;
  }
  answer.code = kSoapOk;
  answer.body = std::move(response.body);
  return answer;
}

}  // namespace kolvarin::transport
