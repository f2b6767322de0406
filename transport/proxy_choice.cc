#include "transport/proxy_choice.h"

#include <optional>

#include "platform/codepage.h"
#include "platform/proxy_config.h"
#include "platform/proxy_discovery.h"
#include "platform/proxy_script.h"

namespace kolvarin::transport {
namespace {

using platform::Discovery;

// What a configuration script asks of one request.
class ScriptQuestion {
 public:
  ScriptQuestion(const std::string& url_text, const platform::UrlParts& url)
      : url_text_(url_text), host_(url.host) {}

  // "host:port", "" for direct, nullopt when the script gives no answer.
  std::optional<std::string> Ask(const std::string& script_url) const {
    return platform::AskProxyScript(script_url, url_text_, host_);
  }

  // Discovers a script as `how` says and asks it; when that gives no answer,
  // discovers again by DNS alone and asks the script found then (unless it
  // is the one that just failed).  *found: whether any script was found.
  std::optional<std::string> AskDiscovered(bool* found) const {
    std::optional<std::string> script = platform::DiscoverProxyScript(Discovery::kDhcpAndDns);
    *found = script.has_value();
    if (!script) return std::nullopt;
    if (std::optional<std::string> answer = Ask(*script)) return answer;
    std::optional<std::string> again = platform::DiscoverProxyScript(Discovery::kDnsOnly);
    if (!again || *again == *script) return std::nullopt;
    return Ask(*again);
  }

 private:
  const std::string& url_text_;
  const std::string& host_;
};

// The machine's default configuration for url; false when it cannot be read.
bool DefaultProxy(const platform::UrlParts& url, bool https, std::string* proxy) {
  platform::ProxyConfig config;
  if (!platform::ReadDefaultProxy(https, &config)) return false;
  proxy->clear();
  if (!platform::Bypasses(config.bypass, url.host)) *proxy = config.server;
  return true;
}

// The user's Internet settings: automatic detection, then the configuration
// script, then the named proxy; each later source only when the earlier ones
// set no proxy.
ProxyChoice InternetSettingsProxy(const ScriptQuestion& question, const platform::UrlParts& url,
                                  bool https) {
  ProxyChoice choice;
  choice.internet_settings = platform::ReadInternetSettings(https);
  const platform::InternetSettings& ie = choice.internet_settings;
  choice.sources = kSourceInternetSettings;
  if (ie.auto_detect) {
    choice.sources |= kSourceDiscovery;
    bool found = false;
    std::optional<std::string> answer = question.AskDiscovered(&found);
    if (answer) {
      choice.proxy = *answer;
      choice.from_script = true;
      return choice;
    }
    if (!found && DefaultProxy(url, https, &choice.proxy)) return choice;
  }
  if (!ie.auto_config_url.empty()) {
    choice.sources |= kSourceScript;
    if (std::optional<std::string> answer = question.Ask(ie.auto_config_url)) {
      choice.proxy = *answer;
      choice.from_script = true;
      return choice;
    }
  }
  choice.sources |= kSourceNamed;
  if (!ie.proxy_server.empty() && !platform::Bypasses(ie.proxy_bypass, url.host)) {
    choice.proxy = ie.proxy_server;
  }
  return choice;
}

}  // namespace

std::string OptionText(const std::u16string& text) {
  std::string out;
  platform::Utf16ToUtf8(text, &out, platform::OnInvalid::kSubstitute);
  return out;
}

ProxyChoice ChooseProxy(const ConnectionOptions& options, const std::string& url_text,
                        const platform::UrlParts& url, bool tls) {
  ProxyChoice choice;
  int setting = options.setting;
  if (!(setting & kUseProxy)) return choice;
  bool https = url.scheme == "https" || tls;
  ScriptQuestion question(url_text, url);

  if (!(setting & kChosenProxy)) {
    // The machine's default configuration; reading it is part of opening the
    // session, except for port 443.
    if (!DefaultProxy(url, https, &choice.proxy) && url.port != 443) {
      choice.failure = NVX_ERR_DEFAULT_PROXY;
    }
    return choice;
  }
  if (setting & kInternetSettings) return InternetSettingsProxy(question, url, https);
  if (setting & kDiscovery) {
    // No script announced: the request goes out directly.
    choice.sources = kSourceDiscovery;
    bool found = false;
    std::optional<std::string> answer = question.AskDiscovered(&found);
    if (answer) {
      choice.proxy = *answer;
      choice.from_script = true;
    } else if (found) {
      choice.failure = NVX_ERR_DISCOVERY;
    }
    return choice;
  }
  if (setting & kScript) {
    choice.sources = kSourceScript;
    std::optional<std::string> answer = question.Ask(OptionText(options.auto_script_url));
    if (answer) {
      choice.proxy = *answer;
      choice.from_script = true;
    } else {
      choice.failure = NVX_ERR_SCRIPT;
    }
    return choice;
  }
  choice.sources = kSourceNamed;
  std::string server = OptionText(options.server);
  if (server.empty()) {
    choice.failure = NVX_ERR_NAMED_PROXY;
  } else {
    choice.proxy = server + ":" + std::to_string(options.port);
  }
  return choice;
}

}  // namespace kolvarin::transport
