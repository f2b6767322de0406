// What every libcurl transfer of the library shares: handles that free
// themselves, and the verification of TLS peers.
#ifndef KOLVARIN_PLATFORM_CURL_SUPPORT_H_
#define KOLVARIN_PLATFORM_CURL_SUPPORT_H_

#include <curl/curl.h>

#include <cstdlib>
#include <memory>

namespace kolvarin::platform {

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
  void operator()(char* text) const { curl_free(text); }
};
template <typename T>
using CurlPtr = std::unique_ptr<T, CurlDeleter>;

// TLS peers are always verified: against the system's CA store, or
// $SSL_CERT_FILE / $SSL_CERT_DIR when set (libcurl itself reads neither).
inline void VerifyTlsPeer(CURL* curl) {
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (const char* file = std::getenv("SSL_CERT_FILE"); file && *file) {
    curl_easy_setopt(curl, CURLOPT_CAINFO, file);
  }
  if (const char* dir = std::getenv("SSL_CERT_DIR"); dir && *dir) {
    curl_easy_setopt(curl, CURLOPT_CAPATH, dir);
  }
}

}  // namespace kolvarin::platform

#endif  // KOLVARIN_PLATFORM_CURL_SUPPORT_H_
