// Reads arbitrary bytes as the texts that decide a request's proxy: a
// configuration script's answer, a bypass list with a host name, a DNS
// domain and a resolver configuration.  Nothing may crash, and every proxy
// taken from an answer must be a plain "host:port".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "platform/proxy_config.h"
#include "platform/proxy_discovery.h"
#include "platform/proxy_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  using namespace kolvarin::platform;

  if (std::optional<std::string> proxy = ProxyFromScriptAnswer(text)) {
    if (!proxy->empty()) {
      std::size_t colon = proxy->rfind(':');
      if (colon == std::string::npos || colon == 0 ||
          proxy->find_first_of("@/ \t;") != std::string::npos) {
        std::abort();
      }
    }
  }

  std::size_t split = text.find('\n');
  std::string_view first = text.substr(0, split);
  std::string_view rest = split == std::string_view::npos ? "" : text.substr(split + 1);
  Bypasses(first, rest);

  for (const std::string& url : WpadUrls(first)) {
    if (url.rfind("http://wpad.", 0) != 0 || url.find_first_of("@?# :", 7) != std::string::npos) {
      std::abort();
    }
  }
  ResolverDomain(text);
  return 0;
}
