// Which proxy one request goes through, by the proxy mode of its options.
#ifndef KOLVARIN_TRANSPORT_PROXY_CHOICE_H_
#define KOLVARIN_TRANSPORT_PROXY_CHOICE_H_

#include <string>

#include "platform/http.h"
#include "platform/proxy_config.h"
#include "transport/soap_call.h"

namespace kolvarin::transport {

// Bits of the proxy setting.
inline constexpr int kUseProxy = 1;
inline constexpr int kChosenProxy = 2;
inline constexpr int kInternetSettings = 4;
inline constexpr int kDiscovery = 8;
inline constexpr int kScript = 16;

// Bits of the proxy sources a request used (what the status codes name).
inline constexpr int kSourceInternetSettings = 4;
inline constexpr int kSourceDiscovery = 8;
inline constexpr int kSourceScript = 16;
inline constexpr int kSourceNamed = 32;

struct ProxyChoice {
  int failure = 0;    // 0, or 5100 to 5103: the proxy could not be set
  int sources = 0;    // the kSource bits of the sources used
  std::string proxy;  // "host:port"; empty: direct
  // The proxy is what a configuration script answered (a script given by
  // URL, or one found by automatic discovery).
  bool from_script = false;
  // The user's Internet settings, when the mode read them.
  platform::InternetSettings internet_settings;
};

// The UTF-8 form of a proxy text of the options (unpaired surrogates become
// '?').
std::string OptionText(const std::u16string& text);

// Decides the proxy of a request to url (its text and its parts), sent with
// TLS or not.  Reads the settings files, discovers and runs configuration
// scripts as the mode asks.
ProxyChoice ChooseProxy(const ConnectionOptions& options, const std::string& url_text,
                        const platform::UrlParts& url, bool tls);

}  // namespace kolvarin::transport

#endif  // KOLVARIN_TRANSPORT_PROXY_CHOICE_H_
