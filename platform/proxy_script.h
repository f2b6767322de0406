// Proxy auto-configuration scripts: fetching one, running its
// FindProxyForURL for a request, and reading the answer.
//
// A script is outside input.  It runs in a process of its own (the runner,
// kolvarin/kolvarin-proxy-script in the library's directory, started afresh
// with an empty environment), with a bounded time and memory, in a JavaScript
// evaluator that offers nothing but the standard helper functions (isPlainHostName, dnsDomainIs,
// shExpMatch, isInNet, dnsResolve, myIpAddress and the others): a script that throws, loops,
// exhausts its memory or crashes the evaluator gives no answer and leaves the caller's process
// untouched.
#ifndef KOLVARIN_PLATFORM_PROXY_SCRIPT_H_
#define KOLVARIN_PLATFORM_PROXY_SCRIPT_H_

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace kolvarin::platform {

// How long a script may run for one request, and how large it may be.
inline constexpr std::chrono::milliseconds kScriptRunLimit{5000};
inline constexpr std::chrono::milliseconds kScriptFetchLimit{10000};
inline constexpr std::size_t kScriptSizeLimit = std::size_t{4} << 20;
// The largest answer read back from a script.
inline constexpr std::size_t kScriptAnswerLimit = 64 * 1024;

// Fetches the script at url (http, https or file; redirects are followed to
// http and https only), directly, never through a proxy.  False when it
// cannot be fetched within kScriptFetchLimit, the server answers other than
// 2xx, or it is larger than kScriptSizeLimit.
bool FetchProxyScript(const std::string& url, std::string* script);

// Runs FindProxyForURL(url, host) of the script and returns what it returned
// as text; nullopt when the script does not compile, throws, returns nothing,
// or has not returned within limit, and when the runner cannot be started.
std::optional<std::string> RunProxyScript(const std::string& script, const std::string& url,
                                          const std::string& host,
                                          std::chrono::milliseconds limit = kScriptRunLimit);

// Reads a script's answer: the entries separated by ';' are taken in order,
// and the first "PROXY host:port" or "DIRECT" decides, since a request can
// go through one proxy only and the script lists them by preference.  Returns "host:port", or ""
// for DIRECT; nullopt when no entry is usable (an empty or garbled answer, or only kinds of proxy
// this library cannot use, such as SOCKS).
std::optional<std::string> ProxyFromScriptAnswer(std::string_view answer);

// The three above for one request: "host:port", "" for a direct connection,
// or nullopt when the script at script_url gives no usable answer.
std::optional<std::string> AskProxyScript(const std::string& script_url, const std::string& url,
                                          const std::string& host);

}  // namespace kolvarin::platform

#endif  // KOLVARIN_PLATFORM_PROXY_SCRIPT_H_
