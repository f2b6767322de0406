// HTTP exchanges on WinHTTP: one session, connection and request for each
// exchange, synchronous, every handle closed before it returns.
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <mutex>
#include <new>
#include <utility>

#include "platform/http.h"
#include "platform/win/win_support.h"

namespace kolvarin::platform {
namespace {

using Clock = std::chrono::steady_clock;

// The time-out of name resolution, which the options do not set.
constexpr int kResolveTimeoutMs = 600000;
// The largest piece of the body taken in one read.
constexpr DWORD kReadSize = 256 * 1024;
// Challenges of a proxy answered with credentials before its 407 stands.
constexpr int kMaxCredentialRounds = 3;

// The error number of a failed WinHTTP call, as the library reports it.
int ErrorNumber(DWORD error) {
  switch (error) {
    case ERROR_WINHTTP_TIMEOUT:
    case ERROR_WINHTTP_OPERATION_CANCELLED:
      return kHttpTimeout;
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      return kHttpNameNotResolved;
    case ERROR_WINHTTP_CANNOT_CONNECT:
      return kHttpCannotConnect;
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
    case ERROR_WINHTTP_HEADER_NOT_FOUND:
      return kHttpInvalidServerResponse;
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
    case ERROR_WINHTTP_SECURE_FAILURE_PROXY:
      return kHttpSecureFailure;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      throw std::bad_alloc();
    default:
      return kHttpConnectionAborted;
  }
}

// The bound on the whole exchange, and what is left of it for each step.
class Deadline {
 public:
  explicit Deadline(int total_ms)
      : bounded_(total_ms > 0), end_(Clock::now() + std::chrono::milliseconds(total_ms)) {}

  bool Passed() const { return bounded_ && Clock::now() >= end_; }

  // The time-out of one step: its own (0: none) within what is left of the
  // whole.  WinHTTP reads 0 as no time-out at all, so what is left is at
  // least 1 ms.
  int Limit(int own_ms) const {
    if (!bounded_) return own_ms;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end_ - Clock::now()).count();
    int remaining = left < 1 ? 1 : left > INT_MAX ? INT_MAX : static_cast<int>(left);
    return own_ms > 0 ? std::min(own_ms, remaining) : remaining;
  }

 private:
  bool bounded_;
  Clock::time_point end_;
};

// The time-outs of a request, each within what is left of the whole.
void SetTimeouts(HINTERNET request, const HttpRequest& http, const Deadline& deadline) {
  WinHttpSetTimeouts(request, deadline.Limit(kResolveTimeoutMs),
                     deadline.Limit(http.connect_timeout_ms), deadline.Limit(http.send_timeout_ms),
                     deadline.Limit(http.receive_timeout_ms));
  // The answer's status line and headers together, not only each piece.
  DWORD head = static_cast<DWORD>(deadline.Limit(http.receive_timeout_ms));
  WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &head, sizeof head);
}

// The strongest scheme the proxy offers that the request may answer with;
// 0 when there is none.
DWORD CredentialScheme(HINTERNET request, bool basic_allowed) {
  DWORD supported = 0;
  DWORD first = 0;
  DWORD target = 0;
  if (!WinHttpQueryAuthSchemes(request, &supported, &first, &target) ||
      target != WINHTTP_AUTH_TARGET_PROXY) {
    return 0;
  }
  static constexpr DWORD kStrongestFirst[] = {WINHTTP_AUTH_SCHEME_NEGOTIATE, WINHTTP_AUTH_SCHEME_NTLM,
                                              WINHTTP_AUTH_SCHEME_DIGEST, WINHTTP_AUTH_SCHEME_BASIC};
  for (DWORD scheme : kStrongestFirst) {
    if (!(supported & scheme)) continue;
    if (scheme == WINHTTP_AUTH_SCHEME_BASIC && !basic_allowed) continue;
    return scheme;
  }
  return 0;
}

// A number header of the answer; false when it has none.
bool QueryNumber(HINTERNET request, DWORD query, unsigned long long* value) {
  wchar_t text[32];
  DWORD size = sizeof text;
  if (!WinHttpQueryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX, text, &size,
                           WINHTTP_NO_HEADER_INDEX)) {
    return false;
  }
  unsigned long long n = 0;
  bool digits = false;
  for (const wchar_t* p = text; *p != L'\0'; ++p) {
    if (*p < L'0' || *p > L'9') return false;
    digits = true;
    n = n > ~0ULL / 10 ? ~0ULL : n * 10 + static_cast<unsigned>(*p - L'0');
  }
  *value = n;
  return digits;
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

// One exchange, step by step; each step that fails says how the exchange
// ended.
class Exchange {
 public:
  Exchange(const HttpRequest& request, HttpResponse* response)
      : http_(request), response_(*response), deadline_(request.total_timeout_ms) {}

  void Run() {
    if (!Open()) return;
    for (int round = 0;; ++round) {
      if (!Send()) return;
      if (!Receive()) return;
      if (response_.status != HTTP_STATUS_PROXY_AUTH_REQ || !http_.proxy_credentials ||
          http_.proxy.empty() || round == kMaxCredentialRounds) {
        break;
      }
      DWORD scheme = CredentialScheme(request_.get(), http_.proxy_basic_allowed);
      if (scheme == 0) break;
      std::wstring user = win::Wide(http_.proxy_user);
      std::wstring password = win::Wide(http_.proxy_password);
      if (!WinHttpSetCredentials(request_.get(), WINHTTP_AUTH_TARGET_PROXY, scheme, user.c_str(),
                                 password.c_str(), nullptr)) {
        break;
      }
    }
    if (response_.status != HTTP_STATUS_OK) {
      response_.outcome = HttpResponse::Outcome::kAnswered;
      response_.body.clear();
      return;
    }
    ReadBody();
  }

 private:
  // Ends the exchange with error; false, for the step to return.
  bool End(HttpResponse::Outcome outcome, int error) {
    response_.outcome = outcome;
    response_.error = error;
    response_.body.clear();
    return false;
  }
  // Ends the exchange with the error of the WinHTTP call that failed: a
  // time-out once the whole exchange has run out of time, or when the call
  // failed only after waiting as long as its own time-out allowed (some
  // WinHTTP implementations report a lapsed receive time-out as a
  // connection error).
  bool EndOnFailure(HttpResponse::Outcome outcome) {
    DWORD error = GetLastError();
    int number = ErrorNumber(error);
    if (deadline_.Passed() || (step_limit_ms_ > 0 && number == kHttpConnectionAborted &&
                               Clock::now() - step_started_ >= std::chrono::milliseconds(
                                                                   step_limit_ms_ * 9 / 10))) {
      number = kHttpTimeout;
    }
    return End(outcome, number);
  }

  // The step about to wait, and how long it may (0: no bound).
  void StartStep(int own_limit_ms) {
    step_started_ = Clock::now();
    step_limit_ms_ = deadline_.Limit(own_limit_ms);
  }

  bool Open() {
    // No proxy of the session: the request names its own, so that nothing
    // of the machine's decides behind the library's back.
    session_.reset(WinHttpOpen(L"RVService Session", WINHTTP_ACCESS_TYPE_NO_PROXY,
                               WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session_) return EndOnFailure(HttpResponse::Outcome::kNotSent);
    std::wstring host = win::Wide(http_.url.host);
    connection_.reset(
        WinHttpConnect(session_.get(), host.c_str(), static_cast<INTERNET_PORT>(http_.url.port), 0));
    if (!connection_) return EndOnFailure(HttpResponse::Outcome::kNotSent);
    std::wstring target = win::Wide(http_.url.target);
    request_.reset(WinHttpOpenRequest(connection_.get(), L"POST", target.c_str(), nullptr,
                                      WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                      http_.tls ? WINHTTP_FLAG_SECURE : 0));
    if (!request_) return EndOnFailure(HttpResponse::Outcome::kNotSent);
    HINTERNET request = request_.get();

    // Redirects are answers, never followed; no cookie is kept.
    DWORD off = WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_COOKIES;
    WinHttpSetOption(request, WINHTTP_OPTION_DISABLE_FEATURE, &off, sizeof off);

    std::wstring proxy = win::Wide(http_.proxy);
    // The bypass list was applied when the proxy was chosen; "<-loopback>"
    // keeps a proxy for loopback addresses too.
    std::wstring bypass = L"<-loopback>";
    WINHTTP_PROXY_INFO info{};
    if (proxy.empty()) {
      info.dwAccessType = WINHTTP_ACCESS_TYPE_NO_PROXY;
    } else {
      info.dwAccessType = WINHTTP_ACCESS_TYPE_NAMED_PROXY;
      info.lpszProxy = proxy.data();
      info.lpszProxyBypass = bypass.data();
    }
    if (!WinHttpSetOption(request, WINHTTP_OPTION_PROXY, &info, sizeof info)) {
      return EndOnFailure(HttpResponse::Outcome::kNotSent);
    }

    for (const std::string& header : http_.headers) {
      std::wstring line = win::Wide(header);
      if (!WinHttpAddRequestHeaders(request, line.c_str(), static_cast<DWORD>(line.size()),
                                    WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE)) {
        return EndOnFailure(HttpResponse::Outcome::kNotSent);
      }
    }
    return true;
  }

  bool Send() {
    if (deadline_.Passed()) return End(HttpResponse::Outcome::kNotSent, kHttpTimeout);
    SetTimeouts(request_.get(), http_, deadline_);
    auto length = static_cast<DWORD>(http_.body.size());
    void* body = const_cast<char*>(http_.body.data());
    StartStep(std::max(http_.connect_timeout_ms, http_.send_timeout_ms));
    if (!WinHttpSendRequest(request_.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, body, length, length,
                            0)) {
      return EndOnFailure(HttpResponse::Outcome::kNotSent);
    }
    return true;
  }

  bool Receive() {
    SetTimeouts(request_.get(), http_, deadline_);
    StartStep(http_.receive_timeout_ms);
    if (!WinHttpReceiveResponse(request_.get(), nullptr)) {
      return EndOnFailure(HttpResponse::Outcome::kNoAnswer);
    }
    unsigned long long status = 0;
    if (!QueryNumber(request_.get(), WINHTTP_QUERY_STATUS_CODE, &status) || status > 999) {
      return End(HttpResponse::Outcome::kNoAnswer, kHttpInvalidServerResponse);
    }
    response_.status = static_cast<int>(status);
    return true;
  }

  bool ReadBody() {
    std::size_t max = http_.max_body_bytes;
    unsigned long long announced = 0;
    bool has_length = QueryNumber(request_.get(), WINHTTP_QUERY_CONTENT_LENGTH, &announced);
    if (has_length && max != 0 && announced > max) {
      return End(HttpResponse::Outcome::kBrokenBody, kHttpInvalidServerResponse);
    }
    std::string& body = response_.body;
    while (true) {
      if (deadline_.Passed()) return End(HttpResponse::Outcome::kBrokenBody, kHttpTimeout);
      SetTimeouts(request_.get(), http_, deadline_);
      StartStep(http_.receive_timeout_ms);
      DWORD available = 0;
      if (!WinHttpQueryDataAvailable(request_.get(), &available)) {
        return EndOnFailure(HttpResponse::Outcome::kBrokenBody);
      }
      if (available == 0) break;
      DWORD want = std::min(available, kReadSize);
      if (max != 0 && want > max - body.size()) {
        return End(HttpResponse::Outcome::kBrokenBody, kHttpInvalidServerResponse);
      }
      std::size_t used = body.size();
      // Memory grows with what arrived, never with what was announced.
      body.resize(used + want);
      DWORD read = 0;
      if (!WinHttpReadData(request_.get(), &body[used], want, &read)) {
        return EndOnFailure(HttpResponse::Outcome::kBrokenBody);
      }
      body.resize(used + read);
      if (read == 0) break;
    }
    if (has_length && body.size() < announced) {
      // The connection closed before the announced length came.
      return End(HttpResponse::Outcome::kBrokenBody, kHttpConnectionAborted);
    }
    response_.outcome = HttpResponse::Outcome::kAnswered;
    return true;
  }

  const HttpRequest& http_;
  HttpResponse& response_;
  Deadline deadline_;
  Clock::time_point step_started_;
  int step_limit_ms_ = 0;
  // Closed in the reverse order: request, connection, session.
  win::Internet session_;
  win::Internet connection_;
  win::Internet request_;
};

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

void CloseKeptConnection() {}

void InitializeHttp() { Storage(); }

void ShutdownHttp() { ReleaseBodyStorage(); }

bool SplitUrl(std::string_view url, UrlParts* parts) {
  std::wstring text = win::Wide(url);
  if (text.empty()) return false;
  URL_COMPONENTS components{};
  components.dwStructSize = sizeof components;
  components.dwSchemeLength = static_cast<DWORD>(-1);
  components.dwHostNameLength = static_cast<DWORD>(-1);
  components.dwUrlPathLength = static_cast<DWORD>(-1);
  components.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(text.c_str(), static_cast<DWORD>(text.size()), 0, &components)) {
    return false;
  }
  if (components.nScheme != INTERNET_SCHEME_HTTP && components.nScheme != INTERNET_SCHEME_HTTPS) {
    return false;
  }
  std::wstring host(components.lpszHostName, components.dwHostNameLength);
  if (host.size() >= 2 && host.front() == L'[' && host.back() == L']') {
    host = host.substr(1, host.size() - 2);
  }
  if (host.empty()) return false;
  parts->scheme = components.nScheme == INTERNET_SCHEME_HTTPS ? "https" : "http";
  parts->host = win::Utf8(host);
  parts->port = components.nPort;
  std::wstring target(components.lpszUrlPath != nullptr ? components.lpszUrlPath : L"",
                      components.dwUrlPathLength);
  if (target.empty()) target = L"/";
  if (components.lpszExtraInfo != nullptr) {
    target.append(components.lpszExtraInfo, components.dwExtraInfoLength);
  }
  parts->target = win::Utf8(target);
  return true;
}

HttpResponse HttpPost(const HttpRequest& request) {
  HttpResponse response;
  response.body = TakeBodyStorage();
  Exchange exchange(request, &response);
  exchange.Run();
  return response;
}

}  // namespace kolvarin::platform
