/*
 * Fills the proxy settings from a section of a settings file or from the environment, never from a
 * mix: once the section exists, a key it lacks stays empty. The two readers share the environment
 * helpers but differ when a settings file does not load: the machine's reader fails, the user's
 * goes on to the environment.
 */
#include "platform/proxy_config.h"

#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "platform/ascii.h"
#include "platform/settings_file.h"

namespace kolvarin::platform {
namespace {

using ascii::Lower;
using ascii::Trim;

// An empty variable counts as unset, so an empty lower-case one gives way to the upper-case one.
// The result points into the environment; the callers copy it at once.
const char* Env(const char* lower, const char* upper) {
  const char* value = std::getenv(lower);
  if (value == nullptr || *value == '\0') value = std::getenv(upper);
  return (value != nullptr && *value != '\0') ? value : nullptr;
}

// "http://user@host:port/" or "host:port" as host:port.
std::string ProxyFromEnvironment(std::string_view value) {
  value = Trim(value);
  std::size_t scheme = value.find("://");
  if (scheme != std::string_view::npos) value.remove_prefix(scheme + 3);
  std::size_t at = value.rfind('@');
  if (at != std::string_view::npos) value.remove_prefix(at + 1);
  std::size_t slash = value.find('/');
  if (slash != std::string_view::npos) value = value.substr(0, slash);
  return std::string(value);
}

}  // namespace

bool ReadDefaultProxy(bool https, ProxyConfig* config) {
  *config = ProxyConfig();
  if (std::optional<std::string> path = SystemSettingsPath()) {
    // config is already reset here, so a failure leaves no proxy from an earlier call in it.
    if (access(path->c_str(), R_OK) != 0) return false;
    std::optional<SettingsFile> file = SettingsFile::Load(*path);
    if (!file) return false;
    // A section without ProxyServer still ends the search and means direct, whatever the
    // environment names.
    if (file->HasSection("DefaultProxy")) {
      config->server = file->Get("DefaultProxy", "ProxyServer").value_or("");
      config->bypass = file->Get("DefaultProxy", "ProxyBypass").value_or("");
      return true;
    }
  }
  const char* proxy = https ? Env("https_proxy", "HTTPS_PROXY") : Env("http_proxy", "HTTP_PROXY");
  if (proxy != nullptr) config->server = ProxyFromEnvironment(proxy);
  if (const char* no_proxy = Env("no_proxy", "NO_PROXY")) config->bypass = no_proxy;
  return true;
}

InternetSettings ReadInternetSettings(bool https) {
  InternetSettings settings;
  std::optional<SettingsFile> file;
  if (std::optional<std::string> path = UserSettingsPath()) file = SettingsFile::Load(*path);
  if (file && file->HasSection("InternetSettings")) {
    std::string detect = Lower(Trim(file->Get("InternetSettings", "AutoDetect").value_or("")));
    // Any other text, or a missing key, leaves detection off.
    settings.auto_detect = detect == "true" || detect == "1" || detect == "yes" || detect == "on";
    settings.auto_config_url = Trim(file->Get("InternetSettings", "AutoConfigURL").value_or(""));
    settings.proxy_server = Trim(file->Get("InternetSettings", "ProxyServer").value_or(""));
    settings.proxy_bypass = Trim(file->Get("InternetSettings", "ProxyBypass").value_or(""));
    return settings;
  }
  const char* proxy = https ? Env("https_proxy", "HTTPS_PROXY") : Env("http_proxy", "HTTP_PROXY");
  if (proxy != nullptr) settings.proxy_server = ProxyFromEnvironment(proxy);
  if (const char* no_proxy = Env("no_proxy", "NO_PROXY")) settings.proxy_bypass = no_proxy;
  return settings;
}

}  // namespace kolvarin::platform
