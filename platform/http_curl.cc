// HTTP exchanges on libcurl.
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

#include "platform/curl_support.h"
#include "platform/http.h"

namespace kolvarin::platform {
namespace {

using Clock = std::chrono::steady_clock;

// libcurl's receive buffer, one per exchange (its default is 16 KiB).
constexpr long kReceiveBufferSize = 256L * 1024;

// What the callbacks see of one exchange.
struct Progress {
  CURL* curl = nullptr;
  const HttpRequest* request = nullptr;
  std::string* body = nullptr;
  Clock::time_point last_activity;
  curl_off_t uploaded = 0;
  curl_off_t downloaded = 0;
  bool upload_done = false;
  bool headers_seen = false;
  bool timed_out = false;
  bool too_large = false;
  bool out_of_memory = false;
};

// Takes a piece of the body.  Nothing may throw through libcurl's C frames:
// a body growing beyond its bound, or memory running out, is noted and ends
// the transfer.  The body grows with what arrives, never with what the
// server announces.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* progress = static_cast<Progress*>(user);
  std::size_t n = size * count;
  std::size_t max = progress->request->max_body_bytes;
  if (max != 0 && n > max - progress->body->size()) {
    progress->too_large = true;
    return 0;  // abort
  }
  try {
    progress->body->append(data, n);
  } catch (const std::bad_alloc&) {
    progress->out_of_memory = true;
    return 0;  // abort
  }
  progress->last_activity = Clock::now();
  return n;
}

size_t OnHeader(char* /*data*/, size_t size, size_t count, void* user) {
  auto* progress = static_cast<Progress*>(user);
  progress->headers_seen = true;
  progress->last_activity = Clock::now();
  return size * count;
}

// Enforces the send and receive time-outs: the time without progress while
// the request is going out, and while its answer is awaited or coming in.
int OnProgress(void* user, curl_off_t /*dltotal*/, curl_off_t dlnow, curl_off_t ultotal,
               curl_off_t ulnow) {
  auto* p = static_cast<Progress*>(user);
  Clock::time_point now = Clock::now();
  if (ulnow != p->uploaded || dlnow != p->downloaded) {
    p->uploaded = ulnow;
    p->downloaded = dlnow;
    p->last_activity = now;
  }
  if (!p->upload_done && ultotal > 0 && ulnow >= ultotal) {
    p->upload_done = true;
    p->last_activity = now;
  }
  if (ulnow == 0 && !p->upload_done) {
    // Still connecting: the connect time-out applies.
    return 0;
  }
  int limit = p->upload_done ? p->request->receive_timeout_ms : p->request->send_timeout_ms;
  if (limit > 0 && now - p->last_activity > std::chrono::milliseconds(limit)) {
    p->timed_out = true;
    return 1;  // abort
  }
  return 0;
}

int ErrorNumber(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return kHttpNameNotResolved;
    case CURLE_COULDNT_CONNECT:
      return kHttpCannotConnect;
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_ABORTED_BY_CALLBACK:
      return kHttpTimeout;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_USE_SSL_FAILED:
      return kHttpSecureFailure;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_BAD_CONTENT_ENCODING:
      return kHttpInvalidServerResponse;
    default:
      return kHttpConnectionAborted;
  }
}

// A time-out in ms for libcurl, where 0 would mean its own default.
long Limit(int ms) { return ms > 0 ? ms : 0x7FFFFFFFL; }

std::string HostForUrl(const std::string& host) {
  return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

struct BodyStorage {
  std::mutex mutex;
  std::string kept;
  bool released = false;
};

BodyStorage& Storage() {
  // Made at load by InitializeHttp, so that it lives until after unload
  // has released it.
  static BodyStorage storage;
  return storage;
}

// The kept storage, emptied, for the next body.
std::string TakeBodyStorage() {
  BodyStorage& storage = Storage();
  std::string body;
  std::lock_guard<std::mutex> lock(storage.mutex);
  body.swap(storage.kept);
  body.clear();
  return body;
}

}  // namespace

void KeepBodyStorage(std::string body) {
  if (body.capacity() > kBodyStorageMax) return;
  BodyStorage& storage = Storage();
  std::lock_guard<std::mutex> lock(storage.mutex);
  if (!storage.released && body.capacity() > storage.kept.capacity()) {
    storage.kept.swap(body);
  }
  // The smaller of the two goes with `body`.
}

std::size_t BodyStorageKept() {
  BodyStorage& storage = Storage();
  std::lock_guard<std::mutex> lock(storage.mutex);
  std::size_t capacity = storage.kept.capacity();
  return capacity > std::string().capacity() ? capacity : 0;
}

void ReleaseBodyStorage() {
  BodyStorage& storage = Storage();
  std::string freed;
  std::lock_guard<std::mutex> lock(storage.mutex);
  storage.released = true;
  freed.swap(storage.kept);
}

void InitializeHttp() {
  Storage();
  curl_global_init(CURL_GLOBAL_DEFAULT);
}

void ShutdownHttp() {
  ReleaseBodyStorage();
  curl_global_cleanup();
}

bool SplitUrl(std::string_view url, UrlParts* parts) {
  CurlPtr<CURLU> handle(curl_url());
  if (!handle) return false;
  std::string text(url);
  if (curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) !=
      CURLUE_OK) {
    return false;
  }
  auto get = [&](CURLUPart part, std::string* out, unsigned flags = 0) {
    char* value = nullptr;
    if (curl_url_get(handle.get(), part, &value, flags) != CURLUE_OK) return false;
    CurlPtr<char> owned(value);
    *out = value;
    return true;
  };
  std::string scheme;
  std::string port;
  std::string path;
  std::string query;
  if (!get(CURLUPART_SCHEME, &scheme) || !get(CURLUPART_HOST, &parts->host)) {
    return false;
  }
  if (scheme != "http" && scheme != "https") return false;
  if (parts->host.empty()) return false;
  if (parts->host.front() == '[' && parts->host.back() == ']') {
    parts->host = parts->host.substr(1, parts->host.size() - 2);
  }
  parts->scheme = scheme;
  get(CURLUPART_PORT, &port, CURLU_DEFAULT_PORT);
  parts->port = std::atoi(port.c_str());
  get(CURLUPART_PATH, &path);
  parts->target = path.empty() ? "/" : path;
  if (get(CURLUPART_QUERY, &query)) parts->target += "?" + query;
  return true;
}

HttpResponse HttpPost(const HttpRequest& request) {
  HttpResponse response;
  response.body = TakeBodyStorage();
  CurlPtr<CURL> curl(curl_easy_init());
  if (!curl) {
    response.error = kHttpConnectionAborted;
    return response;
  }
  CURL* c = curl.get();
  std::string url = std::string(request.tls ? "https" : "http") + "://" +
                    HostForUrl(request.url.host) + ":" + std::to_string(request.url.port) +
                    request.url.target;
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_POST, 1L);
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));

  // The request's own headers, in order; none of libcurl's defaults besides
  // Host and Content-Length.
  CurlPtr<curl_slist> headers;
  curl_slist* list = nullptr;
  for (const std::string& header : request.headers) {
    list = curl_slist_append(list, header.c_str());
  }
  list = curl_slist_append(list, "Accept:");
  list = curl_slist_append(list, "Expect:");
  headers.reset(list);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, list);

  // Proxy: always explicit, so that the environment never decides.
  curl_easy_setopt(c, CURLOPT_PROXY, request.proxy.c_str());
  curl_easy_setopt(c, CURLOPT_NOPROXY, "");  // the bypass list was applied already
  if (!request.proxy.empty() && request.proxy_credentials) {
    curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, request.proxy_user.c_str());
    curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, request.proxy_password.c_str());
    curl_easy_setopt(c, CURLOPT_PROXYAUTH,
                     request.proxy_basic_allowed ? CURLAUTH_ANY : CURLAUTH_ANYSAFE);
  }

  VerifyTlsPeer(c);

  Progress progress;
  progress.curl = c;
  progress.request = &request;
  progress.body = &response.body;
  progress.last_activity = Clock::now();
  // Large answers come in fewer, larger pieces.
  curl_easy_setopt(c, CURLOPT_BUFFERSIZE, kReceiveBufferSize);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &progress);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &progress);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &progress);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, Limit(request.connect_timeout_ms));
  if (request.total_timeout_ms > 0) {
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(request.total_timeout_ms));
  }
  if (request.max_body_bytes != 0) {
    // An announced length beyond the bound ends the exchange before the body.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(request.max_body_bytes));
  }

  CURLcode code = curl_easy_perform(c);
  if (progress.out_of_memory || code == CURLE_OUT_OF_MEMORY) throw std::bad_alloc();
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  long connect_status = 0;
  curl_easy_getinfo(c, CURLINFO_HTTP_CONNECTCODE, &connect_status);

  if (code == CURLE_OK) {
    response.outcome = HttpResponse::Outcome::kAnswered;
    response.status = static_cast<int>(status);
    return response;
  }
  // A proxy that refused the tunnel answered with a status of its own.
  if (connect_status != 0 && connect_status != 200) {
    response.outcome = HttpResponse::Outcome::kAnswered;
    response.status = static_cast<int>(connect_status);
    response.body.clear();
    return response;
  }
  response.error = progress.timed_out ? kHttpTimeout : ErrorNumber(code);
  if (progress.too_large || code == CURLE_FILESIZE_EXCEEDED) {
    response.error = kHttpInvalidServerResponse;
  }
  if (status != 0) {
    // The status line came; the body did not come whole.
    if (status != 200) {
      response.outcome = HttpResponse::Outcome::kAnswered;
      response.status = static_cast<int>(status);
      response.body.clear();
      return response;
    }
    response.status = 200;
    response.outcome = HttpResponse::Outcome::kBrokenBody;
  } else if (progress.upload_done) {
    response.outcome = HttpResponse::Outcome::kNoAnswer;
  } else {
    response.outcome = HttpResponse::Outcome::kNotSent;
  }
  response.body.clear();
  return response;
}

}  // namespace kolvarin::platform
