// Automatic discovery of a proxy configuration script, the way networks
// announce one: the URL the DHCP server hands out, then a well-known name in
// the DNS domain.
#ifndef KOLVARIN_PLATFORM_PROXY_DISCOVERY_H_
#define KOLVARIN_PLATFORM_PROXY_DISCOVERY_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kolvarin::platform {

enum class Discovery {
  kDhcpAndDns,  // WpadURL first, then the DNS names
  kDnsOnly,
};

// The URL of the configuration script the network announces, or nullopt.
//
// "DHCP": the value of WpadURL in section [Discovery] of the system settings
// file, where the administrator or the network manager puts the URL the DHCP
// server announces.
//
// "DNS": http://wpad.<suffix>/wpad.dat for the DNS domain and each parent
// suffix that still has a dot in it; the first whose name resolves wins.  The
// domain is DnsDomain of [Discovery] when that key is present (an empty value
// turns the DNS search off), else the last domain or search line of
// /etc/resolv.conf, else the part of the host name after its first dot.
std::optional<std::string> DiscoverProxyScript(Discovery how);

// The DNS candidates for a domain, in the order they are tried; none when
// the domain is empty or not a plain DNS name.
std::vector<std::string> WpadUrls(std::string_view domain);

// The domain a resolver configuration names: its last "domain" or "search"
// line (the first name of a search line); empty when there is none.
std::string ResolverDomain(std::string_view resolv_conf);

}  // namespace kolvarin::platform

#endif  // KOLVARIN_PLATFORM_PROXY_DISCOVERY_H_
