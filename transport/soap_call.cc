#include "transport/soap_call.h"

#include "platform/codepage.h"
#include "platform/http.h"
#include "platform/proxy_config.h"
#include "transport/proxy_choice.h"
#include "xml/request_text.h"

namespace kolvarin::transport {
namespace {

bool Contains(std::string_view text, std::string_view word) {
  return text.find(word) != std::string_view::npos;
}

// The service whose headers an operation is sent with.
xml::Service HeaderService(std::string_view operation, std::string_view command) {
  if (Contains(operation, "InvokeService")) {
    return xml::IsDistanceCommand(command) ? xml::Service::kRvws : xml::Service::kKpws;
  }
  for (std::string_view name : {"CalcRoute", "CalcOptRoute", "CalcArea", "CalcOneWay",
                                "GetRVWSMessage"}) {
    if (Contains(operation, name)) return xml::Service::kRvws;
  }
  for (std::string_view name :
       {"GetKPWSMessage", "SearchAddress", "CreateFullAddressByCode",
        "CountLowerAddressByCode", "EnumLowerAddressByCode", "GetNearestAddress",
        "SearchZip", "CountAddressByZip", "EnumAddressByZip"}) {
    if (Contains(operation, name)) return xml::Service::kKpws;
  }
  if (Contains(operation, "CalcStraightLine")) return xml::Service::kRvws;
  return xml::Service::kRvadmin;
}

// The code of a failed send, by proxy mode.
int SendFailureCode(int setting, bool https) {
  if (!(setting & kUseProxy)) return 5010;
  if (!(setting & kChosenProxy)) return 5022;
  if (setting & kInternetSettings) {
    platform::InternetSettings ie = platform::ReadInternetSettings(https);
    bool url = !ie.auto_config_url.empty();
    bool server = !ie.proxy_server.empty();
    if (ie.auto_detect) return url ? (server ? 5018 : 5015) : (server ? 5016 : 5012);
    return url ? (server ? 5017 : 5013) : (server ? 5014 : 5011);
  }
  if (setting & kDiscovery) return 5019;
  if (setting & kScript) return 5020;
  return 5021;
}

// The code of an answer other than 200, by the proxy sources used.
int StatusCode(int stage, int setting) {
  switch (stage) {
    case 8: return 5209;
    case 12: return 5202;
    case 16: return 5210;
    case 20: return 5203;
    case 28: return 5205;
    case 32: return 5211;
    case 36: return 5204;
    case 44: return 5206;
    case 52: return 5207;
    case 60: return 5208;
    default:
      return ((setting & kUseProxy) && !(setting & kChosenProxy)) ? 5212 : 5200;
  }
}

}  // namespace

ConnectionOptions PrepareConnectionOptions(const SessionState& state) {
  ConnectionOptions options;
  const ProxySettings& proxy = state.proxy;
  if (proxy.setting & kUseProxy) {
    options.setting = proxy.setting;
    options.auto_script_url = proxy.auto_script_url;
    options.server = proxy.server;
    options.port = proxy.port;
    options.user_name = proxy.user_name;
    options.password = proxy.password;
  }
  const Timeouts& t = state.timeouts;
  if (t.connect >= 0 && t.send >= 0 && t.receive >= 0) {
    options.connect_timeout = t.connect;
    options.send_timeout = t.send;
    options.receive_timeout = t.receive;
  }
  return options;
}

int SoapCall(const ConnectionOptions& options, const SoapRequest& request,
             std::string* response, int* status) {
  *status = 0;
  std::string url_text;
  platform::UrlParts url;
  if (!platform::Cp932ToUtf8(request.url, &url_text) ||
      !platform::SplitUrl(url_text, &url)) {
    return kSoapBadUrl;
  }

  platform::HttpRequest http;
  http.url = url;
  http.tls = url.scheme == "https" || url.port == 443;

  ProxyChoice choice = ChooseProxy(options, url_text, url, http.tls);
  if (choice.failure != 0) return choice.failure;
  http.proxy = std::move(choice.proxy);
  int stage = choice.stage;
  bool credentials = (options.setting & kUseProxy) &&
                     (!options.user_name.empty() || !options.password.empty());
  if (credentials && !http.proxy.empty()) {
    http.proxy_credentials = true;
    http.proxy_user = OptionText(options.user_name);
    http.proxy_password = OptionText(options.password);
  }

  xml::Service service = HeaderService(request.operation, request.command);
  http.headers.push_back("SOAPAction: \"" + xml::ServiceNamespace(service) + "/" +
                         std::string(request.operation) + "\"");
  http.headers.push_back("Content-type: text/xml; charset=\"utf-8\"");
  http.headers.push_back("User-Agent: NVX Kolvarin");
  // Requests without proxy credentials carry empty Basic ones, as they always
  // have; real credentials are given to the proxy when it asks for them.
  if (!http.proxy_credentials) http.headers.push_back("Proxy-Authorization: Basic Og==");
  http.headers.push_back("Cache-Control: no-cache");

  http.connect_timeout_ms = options.connect_timeout;
  http.send_timeout_ms = options.send_timeout;
  http.receive_timeout_ms = options.receive_timeout;

  xml::EnvelopeFields fields;
  fields.operation = request.operation;
  fields.command = request.command;
  fields.user_id = request.user_id;
  fields.uuid = request.uuid;
  fields.wsurl = request.url;
  fields.host = request.host;
  fields.port = request.port;
  fields.body = request.body;
  if (!xml::BuildEnvelope(fields, &http.body)) return kSoapNoTemplate;

  platform::HttpResponse answer = platform::HttpPost(http);
  switch (answer.stage) {
    case platform::HttpResponse::Stage::kSend:
      *status = answer.error;
      return SendFailureCode(options.setting, http.tls);
    case platform::HttpResponse::Stage::kReceive:
      *status = answer.error;
      return kSoapNoResponse;
    case platform::HttpResponse::Stage::kBody:
      *status = answer.error;
      return kSoapBadBody;
    case platform::HttpResponse::Stage::kDone:
      break;
  }
  *status = answer.status;
  if (answer.status != 200) return StatusCode(stage, options.setting);
  if (!answer.body.empty()) *response = std::move(answer.body);
  return kSoapOk;
}

int Exchange(const SoapRequest& request, std::string* response) {
  SessionState& state = Session();
  ConnectionOptions options = PrepareConnectionOptions(state);
  return SoapCall(options, request, response, &state.transport_status);
}

}  // namespace kolvarin::transport
