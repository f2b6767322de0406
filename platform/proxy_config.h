// Where the proxy settings of the machine and of the user are found.
#ifndef KOLVARIN_PLATFORM_PROXY_CONFIG_H_
#define KOLVARIN_PLATFORM_PROXY_CONFIG_H_

#include <string>
#include <string_view>

namespace kolvarin::platform {

// A proxy server and the hosts that bypass it.
struct ProxyConfig {
  std::string server;  // "host:port"; empty: direct
  std::string bypass;  // names separated by ';' or ','
};

// The machine's default proxy configuration: section [DefaultProxy] of the
// system settings file (ProxyServer, ProxyBypass); without that section the
// environment (https_proxy or http_proxy by the request's scheme, either
// case, and no_proxy); without them, direct.  False when the settings file
// exists but cannot be read.
bool ReadDefaultProxy(bool https, ProxyConfig* config);

// The user's Internet settings: section [InternetSettings] of the user
// settings file; without it automatic detection off, no configuration script,
// and the proxy and bypass list from the environment as for the default
// configuration.
struct InternetSettings {
  bool auto_detect = false;
  std::string auto_config_url;
  std::string proxy_server;
  std::string proxy_bypass;
};
InternetSettings ReadInternetSettings(bool https);

// True when host is named by the bypass list: an entry matches the host
// itself, with '*' standing for any run of characters; "<local>" matches
// names without a dot; an entry ".example.com" or "example.com" also matches
// every name below it; "*" alone matches every host.
bool Bypasses(std::string_view bypass, std::string_view host);

}  // namespace kolvarin::platform

#endif  // KOLVARIN_PLATFORM_PROXY_CONFIG_H_
