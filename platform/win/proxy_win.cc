// Proxy settings, automatic discovery and configuration scripts on Windows:
// all of them WinHTTP's own.  The machine's default configuration is
// WinHTTP's (netsh winhttp), the user's settings those of the Internet
// options, discovery asks DHCP and DNS, and scripts run in WinHTTP's own
// engine.
#include <windows.h>
#include <winhttp.h>

#include <optional>

#include "platform/ascii.h"
#include "platform/proxy_config.h"
#include "platform/proxy_discovery.h"
#include "platform/proxy_script.h"
#include "platform/win/win_support.h"

namespace kolvarin::platform {
namespace {

using ascii::Trim;

// The proxy a WinHTTP proxy list gives a request: the list holds entries
// separated by ';' or blanks, each "[scheme=][scheme://]host[:port]"; an
// entry for the request's scheme wins over one for every scheme.  Returns
// "host[:port]", or "" when no entry applies.
std::string ProxyForScheme(std::string_view list, bool https) {
  std::string_view own_scheme = https ? "https" : "http";
  std::string any;
  while (!list.empty()) {
    std::size_t end = list.find_first_of("; \t");
    std::string_view entry = list.substr(0, end);
    list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
    if (entry.empty()) continue;
    std::string_view scheme;
    std::size_t eq = entry.find('=');
    if (eq != std::string_view::npos) {
      scheme = entry.substr(0, eq);
      entry.remove_prefix(eq + 1);
    }
    std::size_t separator = entry.find("://");
    if (separator != std::string_view::npos) entry.remove_prefix(separator + 3);
    while (!entry.empty() && entry.back() == '/') entry.remove_suffix(1);
    if (entry.empty()) continue;
    if (scheme.empty()) {
      if (any.empty()) any = std::string(entry);
    } else if (ascii::EqualsIgnoringCase(scheme, own_scheme)) {
      return std::string(entry);
    }
  }
  return any;
}

// How long a configuration script may take to come, as elsewhere.
constexpr int kScriptFetchMs = static_cast<int>(kScriptFetchLimit.count());

}  // namespace

bool ReadDefaultProxy(bool https, ProxyConfig* config) {
  *config = ProxyConfig();
  WINHTTP_PROXY_INFO info{};
  if (!WinHttpGetDefaultProxyConfiguration(&info)) return false;
  win::GlobalText proxy(info.lpszProxy);
  win::GlobalText bypass(info.lpszProxyBypass);
  if (info.dwAccessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY) {
    config->server = ProxyForScheme(win::Utf8(proxy.get()), https);
    config->bypass = win::Utf8(bypass.get());
  }
  return true;
}

InternetSettings ReadInternetSettings(bool https) {
  InternetSettings settings;
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG ie{};
  if (!WinHttpGetIEProxyConfigForCurrentUser(&ie)) return settings;
  win::GlobalText auto_config_url(ie.lpszAutoConfigUrl);
  win::GlobalText proxy(ie.lpszProxy);
  win::GlobalText bypass(ie.lpszProxyBypass);
  settings.auto_detect = ie.fAutoDetect != FALSE;
  settings.auto_config_url = std::string(Trim(win::Utf8(auto_config_url.get())));
  settings.proxy_server = ProxyForScheme(win::Utf8(proxy.get()), https);
  settings.proxy_bypass = std::string(Trim(win::Utf8(bypass.get())));
  return settings;
}

std::optional<std::string> DiscoverProxyScript(Discovery how) {
  DWORD kinds = WINHTTP_AUTO_DETECT_TYPE_DNS_A;
  if (how == Discovery::kDhcpAndDns) kinds |= WINHTTP_AUTO_DETECT_TYPE_DHCP;
  wchar_t* found = nullptr;
  if (!WinHttpDetectAutoProxyConfigUrl(kinds, &found) || found == nullptr) return std::nullopt;
  win::GlobalText url(found);
  std::string text = win::Utf8(url.get());
  if (text.empty()) return std::nullopt;
  return text;
}

std::optional<std::string> AskProxyScript(const std::string& script_url, const std::string& url,
                                          const std::string& /*host*/) {
  // The script is fetched directly, never through a proxy.
  win::Internet session(WinHttpOpen(L"RVService Session", WINHTTP_ACCESS_TYPE_NO_PROXY,
                                    WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) return std::nullopt;
  WinHttpSetTimeouts(session.get(), kScriptFetchMs, kScriptFetchMs, kScriptFetchMs, kScriptFetchMs);
  std::wstring script = win::Wide(script_url);
  std::wstring target = win::Wide(url);
  WINHTTP_AUTOPROXY_OPTIONS options{};
  options.dwFlags = WINHTTP_AUTOPROXY_CONFIG_URL;
  options.lpszAutoConfigUrl = script.c_str();
  options.fAutoLogonIfChallenged = TRUE;
  WINHTTP_PROXY_INFO info{};
  if (!WinHttpGetProxyForUrl(session.get(), target.c_str(), &options, &info)) {
    return std::nullopt;
  }
  win::GlobalText proxy(info.lpszProxy);
  win::GlobalText bypass(info.lpszProxyBypass);
  if (info.dwAccessType != WINHTTP_ACCESS_TYPE_NAMED_PROXY) return std::string();  // DIRECT
  // The list is in the script's order of preference: the first entry wins.
  bool https = ascii::Lower(url.substr(0, 8)) == "https://";
  std::string first = ProxyForScheme(win::Utf8(proxy.get()), https);
  if (first.empty()) return std::nullopt;
  return first;
}

}  // namespace kolvarin::platform
