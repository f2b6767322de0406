/*
 * Finds a proxy script's URL by trying sources in order: a configured URL, then wpad names built
 * from the DNS domain, from the longest suffix to the shortest. A name lookup decides which
 * candidate wins; the script itself is not fetched. The lookups run one after another and block
 * the caller.
 */
#include "platform/proxy_discovery.h"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/ascii.h"
#include "platform/settings_file.h"

namespace kolvarin::platform {
namespace {

constexpr char kSection[] = "Discovery";

// A file that cannot be opened reads as empty, which ResolverDomain turns into no domain.
std::string ReadWhole(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The part of the host name after its first dot, or empty.
std::string HostDomain() {
  // The last byte stays zero because gethostname need not terminate a name it cuts short.
  char name[HOST_NAME_MAX + 1] = {};
  if (gethostname(name, sizeof name - 1) != 0) return std::string();
  const char* dot = std::strchr(name, '.');
  return dot != nullptr ? std::string(dot + 1) : std::string();
}

bool Resolves(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return false;
  freeaddrinfo(found);
  return true;
}

// The name goes into a URL, so characters such as '/' or ':' that would change its meaning are
// refused.
bool IsDnsName(std::string_view name) {
  if (name.empty() || name.size() > 253 || name.front() == '.' || name.front() == '-') {
    return false;
  }
  char previous = '.';
  for (char c : name) {
    bool ok = ascii::IsAlnum(c) || c == '-' || c == '_' || c == '.';
    if (!ok || (c == '.' && previous == '.')) return false;
    previous = c;
  }
  return true;
}

}  // namespace

std::vector<std::string> WpadUrls(std::string_view domain) {
  std::vector<std::string> urls;
  while (!domain.empty() && domain.back() == '.') domain.remove_suffix(1);
  if (!IsDnsName(domain)) return urls;
  std::string lower = ascii::Lower(domain);
  std::string_view suffix = lower;
  // "a.example.com" gives wpad.a.example.com and wpad.example.com, then stops at "com". A domain
  // without a dot still gets its one candidate: npos + 1 wraps to 0, nothing is removed and the
  // loop ends.
  do {
    urls.push_back("http://wpad." + std::string(suffix) + "/wpad.dat");
    suffix.remove_prefix(suffix.find('.') + 1);
  } while (suffix.find('.') != std::string_view::npos);
  return urls;
}

std::string ResolverDomain(std::string_view resolv_conf) {
  std::string domain;
  std::istringstream lines{std::string(resolv_conf)};
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string keyword;
    std::string first;
    if (!(words >> keyword) || keyword[0] == '#' || keyword[0] == ';') continue;
    // A later line replaces an earlier one, but a keyword with no name after it leaves the domain
    // found so far.
    if ((keyword == "domain" || keyword == "search") && (words >> first)) domain = first;
  }
  return domain;
}

std::optional<std::string> DiscoverProxyScript(Discovery how) {
  std::optional<SettingsFile> settings;
  if (std::optional<std::string> path = SystemSettingsPath()) {
    settings = SettingsFile::Load(*path);
  }
  // Settings that did not load behave as if every key were absent.
  auto setting = [&](const char* key) -> std::optional<std::string> {
    if (!settings) return std::nullopt;
    return settings->Get(kSection, key);
  };

  if (how == Discovery::kDhcpAndDns) {
    std::optional<std::string> announced = setting("WpadURL");
    if (announced && !announced->empty()) return announced;
  }

  std::string domain;
  // Presence decides, not content: an empty DnsDomain skips both fallbacks, and WpadUrls then
  // returns no candidates.
  if (std::optional<std::string> configured = setting("DnsDomain")) {
    domain = *configured;
  } else {
    domain = ResolverDomain(ReadWhole("/etc/resolv.conf"));
    if (domain.empty()) domain = HostDomain();
  }
  for (const std::string& url : WpadUrls(domain)) {
    std::string host = url.substr(7, url.find('/', 7) - 7);
    if (Resolves(host)) return url;
  }
  return std::nullopt;
}

}  // namespace kolvarin::platform
