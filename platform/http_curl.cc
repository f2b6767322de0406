// HTTP exchanges on libcurl.
#include <curl/curl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>
#include <utility>

#include "platform/body_storage.h"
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
  std::size_t received = 0;  // decoded bytes of the body so far, filtered or not
  // Whether the body goes through the request's filter: decided when its
  // first piece comes, by the status then received (only a 200 is filtered).
  bool filter_decided = false;
  bool filtering = false;
  std::vector<HttpResponse::Head>* heads = nullptr;  // recorded heads, when asked
  Clock::time_point started;
  Clock::time_point last_activity;
  Clock::time_point upload_done_at;
  curl_off_t uploaded = 0;
  curl_off_t downloaded = 0;
  bool upload_done = false;
  bool headers_seen = false;
  bool timed_out = false;
  bool too_large = false;
  bool out_of_memory = false;
  bool cancelled = false;
  // Seen through the debug callback (keep-alive exchanges and recorded ones).
  bool request_went_out = false;  // a byte of the request (not of a CONNECT) went out
  bool awaiting_answer = false;   // ... and no answer's head has come since
  bool answer_head_open = false;  // the last recorded head is an answer's, still coming
  bool resend_refused = false;    // libcurl wanted to send the request again
};

// The connection kept between exchanges with keep_alive: the multi handle
// whose connection cache holds it (one connection at most), the easy handle
// that keeps its TLS sessions, and the sockets
// libcurl has open through it.  libcurl keeps the socket callbacks with each
// connection, so this lives as long as the process.
struct KeptConnection {
  static constexpr int kMaxSockets = 8;
  std::mutex mutex;
  CURLM* multi = nullptr;  // its connection cache holds the connection
  CURL* handle = nullptr;
  std::string destination;  // where its connection goes (see Destination)
  curl_socket_t sockets[kMaxSockets] = {};
  int socket_count = 0;
  Progress* current = nullptr;  // the exchange running on the handle
};

// Closes the kept connection and its handles; the caller holds the mutex.
void CloseKeptConnectionLocked(KeptConnection& kept) {
  if (kept.handle != nullptr) {
    curl_easy_cleanup(kept.handle);
    kept.handle = nullptr;
  }
  if (kept.multi != nullptr) {
    curl_multi_cleanup(kept.multi);  // closes its connection
    kept.multi = nullptr;
  }
}

KeptConnection& Kept() {
  static KeptConnection kept;
  return kept;
}

// Opens the sockets of the kept handle.  libcurl, when a reused connection
// dies without a word of answer, sends the request again on a new one; once
// any byte of the request went out that new connection is refused here, so
// that a request is never sent twice.  Before that (a kept connection found
// dead, a proxy that closed after asking for credentials) it is opened.
curl_socket_t OnOpenSocket(void* user, curlsocktype /*purpose*/, curl_sockaddr* address) {
  auto* kept = static_cast<KeptConnection*>(user);
  if (kept->current != nullptr && kept->current->awaiting_answer) {
    kept->current->resend_refused = true;
    return CURL_SOCKET_BAD;
  }
  curl_socket_t fd = socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  if (fd != CURL_SOCKET_BAD && kept->socket_count < KeptConnection::kMaxSockets) {
    kept->sockets[kept->socket_count++] = fd;
  }
  return fd;
}

int OnCloseSocket(void* user, curl_socket_t fd) {
  auto* kept = static_cast<KeptConnection*>(user);
  for (int i = 0; i < kept->socket_count; ++i) {
    if (kept->sockets[i] == fd) {
      kept->sockets[i] = kept->sockets[--kept->socket_count];
      break;
    }
  }
  return close(fd);
}

// True when a socket of the kept connection has something to read or has
// been closed by the peer: between exchanges nothing may come, so the
// connection is not used for the next request.
bool KeptConnectionStale(const KeptConnection& kept) {
  for (int i = 0; i < kept.socket_count; ++i) {
    pollfd p{kept.sockets[i], POLLIN, 0};
    if (poll(&p, 1, 0) != 0) return true;
  }
  return false;
}

// What a connection serves: scheme, host and port, and the proxy with its
// user.  A request elsewhere never takes the kept connection.
std::string Destination(const std::string& url, const HttpRequest& request) {
  std::string destination = url.substr(0, url.size() - request.url.target.size());
  destination += '\n' + request.proxy;
  if (request.proxy_credentials) destination += '\n' + request.proxy_user;
  return destination;
}

// Adds the text of a head to the record: a request head whole, an answer's
// head a line at a time.
void RecordHead(Progress* p, bool sent, std::string_view text) {
  if (p->heads == nullptr) return;
  try {
    if (!sent && p->answer_head_open && !p->heads->empty()) {
      p->heads->back().text.append(text);
    } else {
      p->heads->push_back(HttpResponse::Head{sent, std::string(text)});
    }
  } catch (const std::bad_alloc&) {
    p->out_of_memory = true;
  }
  if (!sent) p->answer_head_open = text != "\r\n" && text != "\n";
}

// Sees what libcurl sends and receives: whether the request has gone out
// (and whether an answer came since), and the heads for a record.
int OnDebug(CURL* /*curl*/, curl_infotype type, char* data, size_t size, void* user) {
  auto* p = static_cast<Progress*>(user);
  if (p == nullptr) return 0;
  std::string_view text(data, size);
  switch (type) {
    case CURLINFO_HEADER_OUT:
      if (size == 0) break;
      if (text.rfind("CONNECT ", 0) != 0) {
        p->request_went_out = true;
        p->awaiting_answer = true;
      }
      p->answer_head_open = false;
      RecordHead(p, true, text);
      break;
    case CURLINFO_DATA_OUT:
      if (size == 0) break;
      p->request_went_out = true;
      p->awaiting_answer = true;
      break;
    case CURLINFO_HEADER_IN:
      p->awaiting_answer = false;
      RecordHead(p, false, text);
      break;
    default:
      break;
  }
  return 0;
}

// Takes a piece of the body.  Nothing may throw through libcurl's C frames:
// a body growing beyond its bound, or memory running out, is noted and ends
// the transfer.  The body grows with what arrives, never with what the
// server announces.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* progress = static_cast<Progress*>(user);
  std::size_t n = size * count;
  std::size_t max = progress->request->max_body_bytes;
  if (max != 0 && n > max - progress->received) {
    progress->too_large = true;
    return 0;  // abort
  }
  progress->received += n;
  if (!progress->filter_decided) {
    progress->filter_decided = true;
    long status = 0;
    curl_easy_getinfo(progress->curl, CURLINFO_RESPONSE_CODE, &status);
    progress->filtering = progress->request->body_filter != nullptr && status == 200;
  }
  try {
    if (progress->filtering) {
      progress->request->body_filter->Take(std::string_view(data, n), progress->body);
    } else {
      progress->body->append(data, n);
    }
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

// What is left of the time-out that applies now: the send time-out while
// the request goes out, the receive time-out while its answer is awaited or
// coming in, each counted from the last progress.  While connecting, and
// without a limit, Clock::duration::max() (libcurl applies the connect
// time-out itself).
Clock::duration IdleTimeLeft(const Progress& p, Clock::time_point now) {
  if (p.uploaded == 0 && !p.upload_done) return Clock::duration::max();
  int limit = p.upload_done ? p.request->receive_timeout_ms : p.request->send_timeout_ms;
  if (limit <= 0) return Clock::duration::max();
  return p.last_activity + std::chrono::milliseconds(limit) - now;
}

// Tells the caller's progress callback, and enforces the send and receive
// time-outs: the time without progress while the request is going out, and
// while its answer is awaited or coming in.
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
    p->upload_done_at = now;
    p->last_activity = now;
  }
  if (p->request->progress != nullptr) {
    curl_off_t expected = -1;
    curl_easy_getinfo(p->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected);
    if (p->request->progress(p->request->progress_context, ulnow,
                             static_cast<long long>(p->request->body.size()), dlnow,
                             expected) != 0) {
      p->cancelled = true;
      return 1;  // abort
    }
  }
  if (IdleTimeLeft(*p, now) < Clock::duration::zero()) {
    p->timed_out = true;
    return 1;  // abort
  }
  return 0;
}

struct MultiDeleter {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
using MultiPtr = std::unique_ptr<CURLM, MultiDeleter>;

// Runs the transfer of `c` on `multi` to its end.  libcurl alone would wake
// up only once a second to see whether the send or receive time-out has
// passed; this loop wakes up when it passes, so that the time-outs act to
// the millisecond, and still at least once a second for the progress
// callback.
CURLcode Perform(CURLM* multi, CURL* c, Progress* progress) {
  if (curl_multi_add_handle(multi, c) != CURLM_OK) return CURLE_OUT_OF_MEMORY;
  CURLcode result = CURLE_OK;
  for (;;) {
    int running = 0;
    CURLMcode step = curl_multi_perform(multi, &running);
    if (step != CURLM_OK) {
      result = step == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_SEND_ERROR;
      break;
    }
    if (running == 0) {
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == c) {
          result = message->data.result;
        }
      }
      break;
    }
    Clock::duration idle = IdleTimeLeft(*progress, Clock::now());
    if (idle < Clock::duration::zero()) {
      progress->timed_out = true;
      result = CURLE_OPERATION_TIMEDOUT;
      break;
    }
    constexpr Clock::duration kMaxWait = std::chrono::seconds(1);
    // Rounded up, so that the wait does not end just before the time-out.
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(std::min(idle, kMaxWait)) +
                std::chrono::milliseconds(1);
    curl_multi_poll(multi, nullptr, 0, static_cast<int>(wait.count()), nullptr);
  }
  // Taken off in the middle of a transfer, its connection is closed.
  curl_multi_remove_handle(multi, c);
  return result;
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

}  // namespace

void CloseKeptConnection() {
  KeptConnection& kept = Kept();
  std::lock_guard<std::mutex> lock(kept.mutex);
  CloseKeptConnectionLocked(kept);
}

void InitializeHttp() {
  InitializeBodyStorage();
  Kept();
  curl_global_init(CURL_GLOBAL_DEFAULT);
}

void ShutdownHttp() {
  ReleaseBodyStorage();
  CloseKeptConnection();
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

namespace {

long long Micros(CURL* curl, CURLINFO info) {
  curl_off_t value = 0;
  curl_easy_getinfo(curl, info, &value);
  return static_cast<long long>(value);
}

// The phases of an exchange from libcurl's times (each from the start) and
// the end of the request as the progress callback saw it.
HttpTimings Timings(CURL* curl, const Progress& progress) {
  HttpTimings t;
  long long resolved = Micros(curl, CURLINFO_NAMELOOKUP_TIME_T);
  long long connected = Micros(curl, CURLINFO_CONNECT_TIME_T);
  long long secured = Micros(curl, CURLINFO_APPCONNECT_TIME_T);
  long long ready = Micros(curl, CURLINFO_PRETRANSFER_TIME_T);
  long long first_byte = Micros(curl, CURLINFO_STARTTRANSFER_TIME_T);
  t.total_us = Micros(curl, CURLINFO_TOTAL_TIME_T);
  auto span = [](long long from, long long to) { return to > from ? to - from : 0; };
  t.resolve_us = resolved;
  t.connect_us = connected > 0 ? span(resolved, connected) : 0;
  t.tls_us = secured > 0 ? span(connected, secured) : 0;
  long long sent = ready;
  if (progress.upload_done) {
    sent = std::chrono::duration_cast<std::chrono::microseconds>(progress.upload_done_at -
                                                                 progress.started)
               .count();
    if (first_byte > 0 && sent > first_byte) sent = first_byte;
  } else if (ready > 0) {
    sent = first_byte > 0 ? first_byte : t.total_us;
  }
  t.send_us = ready > 0 ? span(ready, sent) : 0;
  t.wait_us = first_byte > 0 ? span(sent, first_byte) : 0;
  t.receive_us = first_byte > 0 ? span(first_byte, t.total_us) : 0;
  return t;
}

}  // namespace

HttpResponse HttpPost(const HttpRequest& request) {
  HttpResponse response;
  response.body = TakeBodyStorage();
  std::string url = std::string(request.tls ? "https" : "http") + "://" +
                    HostForUrl(request.url.host) + ":" + std::to_string(request.url.port) +
                    request.url.target;
  // The kept handle, for an exchange that keeps its connection (a fresh
  // handle when another thread is using it); otherwise a handle of its own,
  // after the kept connection is closed.  The kept handle holds one
  // connection, for one destination: a request elsewhere closes it first.
  KeptConnection& kept = Kept();
  std::unique_lock<std::mutex> kept_lock(kept.mutex, std::defer_lock);
  bool keep = request.keep_alive && kept_lock.try_lock();
  if (!request.keep_alive) CloseKeptConnection();
  CurlPtr<CURL> own;
  MultiPtr own_multi;
  bool stale = false;
  if (keep) {
    std::string destination = Destination(url, request);
    if (kept.handle != nullptr && (destination != kept.destination || kept.multi == nullptr)) {
      CloseKeptConnectionLocked(kept);
    }
    if (kept.handle == nullptr) {
      CloseKeptConnectionLocked(kept);  // what a failed start may have left
      kept.handle = curl_easy_init();
      kept.multi = curl_multi_init();
      if (kept.multi != nullptr) curl_multi_setopt(kept.multi, CURLMOPT_MAXCONNECTS, 1L);
      kept.destination.swap(destination);
    } else {
      curl_easy_reset(kept.handle);  // keeps its TLS sessions; the multi, the connection
      stale = KeptConnectionStale(kept);
    }
  } else {
    own.reset(curl_easy_init());
    own_multi.reset(curl_multi_init());
  }
  CURL* c = keep ? kept.handle : own.get();
  CURLM* multi = keep ? kept.multi : own_multi.get();
  if (c == nullptr || multi == nullptr) {
    response.error = kHttpConnectionAborted;
    return response;
  }
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_POST, 1L);
  // The services speak HTTP/1.1; libcurl would otherwise offer HTTP/2 to a
  // TLS server.
  curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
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
  if (request.compression) {
    // Decoding only: the Accept-Encoding header is among the request's own,
    // which take the place of libcurl's.
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
  }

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
  if (request.record) progress.heads = &response.heads;
  progress.started = Clock::now();
  progress.last_activity = progress.started;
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
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_body_bytes));
  }
  if (keep) {
    curl_easy_setopt(c, CURLOPT_OPENSOCKETFUNCTION, OnOpenSocket);
    curl_easy_setopt(c, CURLOPT_OPENSOCKETDATA, &kept);
    curl_easy_setopt(c, CURLOPT_CLOSESOCKETFUNCTION, OnCloseSocket);
    curl_easy_setopt(c, CURLOPT_CLOSESOCKETDATA, &kept);
    if (stale) curl_easy_setopt(c, CURLOPT_FRESH_CONNECT, 1L);
  }
  if (keep || request.record) {
    // The debug callback alone sees when the request goes out.
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, OnDebug);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &progress);
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
  }

  if (keep) kept.current = &progress;
  CURLcode code = Perform(multi, c, &progress);
  if (keep) {
    kept.current = nullptr;
    // The kept handle outlives this exchange: nothing of it may call back
    // into it when the connection is closed later.
    curl_easy_setopt(c, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, nullptr);
  }
  if (progress.out_of_memory || code == CURLE_OUT_OF_MEMORY) throw std::bad_alloc();
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  long connect_status = 0;
  curl_easy_getinfo(c, CURLINFO_HTTP_CONNECTCODE, &connect_status);
  long connections = 0;
  curl_easy_getinfo(c, CURLINFO_NUM_CONNECTS, &connections);
  using Connection = HttpResponse::Connection;
  if (connections > 0) {
    response.connection = keep && stale ? Connection::kReplaced : Connection::kNew;
  } else if (keep && progress.request_went_out) {
    response.connection = Connection::kKept;
  }
  if (request.record) {
    response.timings = Timings(c, progress);
    if (connections == 0) {
      // No connection was made: nothing was resolved, connected or secured.
      response.timings.resolve_us = 0;
      response.timings.connect_us = 0;
      response.timings.tls_us = 0;
    }
  }

  if (code == CURLE_OK) {
    response.outcome = HttpResponse::Outcome::kAnswered;
    response.status = static_cast<int>(status);
    if (request.body_filter != nullptr && status == 200) {
      // An answer without a body is filtered too: the filter sees its end.
      if (!progress.filter_decided) progress.filtering = true;
      if (progress.filtering) {
        request.body_filter->Finish(&response.body);
        response.body_filtered = true;
      }
    }
    return response;
  }
  // What came of a failed answer is kept only for a record.
  auto drop_body = [&] {
    if (!request.record) response.body.clear();
  };
  // A proxy that refused the tunnel answered with a status of its own.
  if (connect_status != 0 && connect_status != 200 && !progress.cancelled) {
    response.outcome = HttpResponse::Outcome::kAnswered;
    response.status = static_cast<int>(connect_status);
    drop_body();
    return response;
  }
  response.error = progress.timed_out ? kHttpTimeout : ErrorNumber(code);
  if (progress.too_large || code == CURLE_FILESIZE_EXCEEDED) {
    response.error = kHttpInvalidServerResponse;
  }
  if (progress.cancelled) response.error = kHttpCancelled;
  if (progress.resend_refused) {
    // The kept connection died after the request went out.
    response.error = kHttpConnectionAborted;
    response.outcome = HttpResponse::Outcome::kNoAnswer;
    drop_body();
    return response;
  }
  if (status != 0) {
    // The status line came; the body did not come whole.
    if (status != 200 && !progress.cancelled) {
      response.outcome = HttpResponse::Outcome::kAnswered;
      response.status = static_cast<int>(status);
      drop_body();
      return response;
    }
    response.status = static_cast<int>(status);
    response.outcome = HttpResponse::Outcome::kBrokenBody;
  } else if (progress.upload_done) {
    response.outcome = HttpResponse::Outcome::kNoAnswer;
  } else {
    response.outcome = HttpResponse::Outcome::kNotSent;
  }
  drop_body();
  return response;
}

}  // namespace kolvarin::platform
