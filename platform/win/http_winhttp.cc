// HTTP exchanges on WinHTTP, synchronous: a session, connection and request
// for each exchange, every handle closed before it returns, unless the
// exchange keeps its connection for the next one.
#include "platform/http.h"

#include <windows.h>
#include <winhttp.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <mutex>
#include <new>
#include <optional>
#include <utility>

#include "platform/body_storage.h"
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
// WINHTTP_OPTION_DISABLE_GLOBAL_POOLING, which mingw-w64's header lacks.
constexpr DWORD kOptionDisableGlobalPooling = 195;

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

// Shortens the time-outs of a request to what is left of the whole exchange
// once its deadline passes during one blocking WinHTTP call, from a timer
// thread.  Windows bounds the wait for the answer's head as a whole
// (WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT); Wine's WinHTTP applies the
// time-outs to each receive and reads the head within WinHttpSendRequest,
// so that a server sending a byte now and then would hold that call for as
// long as it likes.  With the time-outs shortened, the next receive that
// waits ends the call with a time-out.  The timer is armed only around a
// call that cannot give up the request's connection while it runs (a
// request whose earlier answer has not been read to its end would), and it
// is gone, its callback finished, before the request may be closed.
class DeadlineWatch {
 public:
  DeadlineWatch(HINTERNET request, const HttpRequest& http, const Deadline& deadline)
      : request_(request), http_(http), deadline_(deadline) {
    if (http.total_timeout_ms <= 0) return;
    auto due = static_cast<DWORD>(deadline.Limit(0));
    if (!CreateTimerQueueTimer(&timer_, nullptr, Fire, this, due, 0,
                               WT_EXECUTEONLYONCE | WT_EXECUTEINTIMERTHREAD)) {
      timer_ = nullptr;
    }
  }
  ~DeadlineWatch() {
    // Waits for a callback that has started.
    if (timer_ != nullptr) DeleteTimerQueueTimer(nullptr, timer_, INVALID_HANDLE_VALUE);
  }
  DeadlineWatch(const DeadlineWatch&) = delete;
  DeadlineWatch& operator=(const DeadlineWatch&) = delete;

 private:
  static void CALLBACK Fire(void* context, BOOLEAN) {
    auto* self = static_cast<DeadlineWatch*>(context);
    SetTimeouts(self->request_, self->http_, self->deadline_);
  }

  HINTERNET request_;
  const HttpRequest& http_;
  const Deadline& deadline_;
  HANDLE timer_ = nullptr;
};

// Makes the session's connections its own, closed with it, where WinHTTP
// would otherwise share them among the process's sessions: an exchange
// without keep_alive must not be given a connection kept by an earlier
// session.  A WinHTTP without the option (older Windows; Wine, whose pool is
// shared and outlives the sessions) refuses it, and is not asked again.
void OwnConnectionPool(HINTERNET session) {
  static std::atomic<bool> refused{false};
  if (refused.load(std::memory_order_relaxed)) return;
  BOOL own = TRUE;
  if (!WinHttpSetOption(session, kOptionDisableGlobalPooling, &own, sizeof own) &&
      GetLastError() == ERROR_WINHTTP_INVALID_OPTION) {
    refused.store(true, std::memory_order_relaxed);
  }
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
  static constexpr DWORD kStrongestFirst[] = {WINHTTP_AUTH_SCHEME_NEGOTIATE,
                                              WINHTTP_AUTH_SCHEME_NTLM, WINHTTP_AUTH_SCHEME_DIGEST,
                                              WINHTTP_AUTH_SCHEME_BASIC};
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

// The encoding an answer's body came in: gzip, deflate, or none of them.
enum class Encoding { kNone, kGzip, kDeflate };

Encoding BodyEncoding(HINTERNET request) {
  wchar_t text[64];
  DWORD size = sizeof text;
  if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_ENCODING, WINHTTP_HEADER_NAME_BY_INDEX,
                           text, &size, WINHTTP_NO_HEADER_INDEX)) {
    return Encoding::kNone;
  }
  std::string name = win::Utf8(std::wstring_view(text, size / sizeof(wchar_t)));
  for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  if (name.find("gzip") != std::string::npos) return Encoding::kGzip;
  if (name.find("deflate") != std::string::npos) return Encoding::kDeflate;
  return Encoding::kNone;
}

// Decodes a gzip or deflate body piece by piece as it arrives, so that the
// bound on the body applies to what it decodes to (a small answer may
// decode to gigabytes).  A deflate body may come zlib-wrapped or raw, as
// some servers send it.  A body that starts as XML was decoded by WinHTTP
// already and passes as it is.
class BodyDecoder {
 public:
  explicit BodyDecoder(Encoding encoding) : encoding_(encoding) {}
  ~BodyDecoder() {
    if (started_) inflateEnd(&z_);
  }
  BodyDecoder(const BodyDecoder&) = delete;
  BodyDecoder& operator=(const BodyDecoder&) = delete;

  // Appends what piece decodes to to `out` and counts it in *total, the
  // bytes the body decoded to so far; false when it does not decode or the
  // body would pass max bytes (0: no bound).
  bool Add(const char* piece, std::size_t size, std::size_t max, std::size_t* total,
           std::string* out) {
    if (size == 0) return true;
    if (!started_ && !Start(static_cast<unsigned char>(piece[0]),
                            size > 1 ? static_cast<unsigned char>(piece[1]) : 0)) {
      return false;
    }
    if (plain_) {
      if (max != 0 && size > max - *total) return false;
      out->append(piece, size);
      *total += size;
      return true;
    }
    if (ended_) return false;  // bytes after the end of the stream
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece));
    z_.avail_in = static_cast<uInt>(size);
    char decoded[64 * 1024];
    while (z_.avail_in > 0 || z_.avail_out == 0) {
      z_.next_out = reinterpret_cast<Bytef*>(decoded);
      z_.avail_out = sizeof decoded;
      int rc = inflate(&z_, Z_NO_FLUSH);
      std::size_t got = sizeof decoded - z_.avail_out;
      if (max != 0 && got > max - *total) return false;
      out->append(decoded, got);
      *total += got;
      if (rc == Z_STREAM_END) {
        ended_ = true;
        return z_.avail_in == 0;
      }
      if (rc != Z_OK && rc != Z_BUF_ERROR) return false;
      if (rc == Z_BUF_ERROR && z_.avail_in == 0) break;
    }
    return true;
  }

  // True when the body ended where its encoding says it ends.
  bool Complete() const { return plain_ || ended_ || !started_; }

 private:
  bool Start(unsigned char first, unsigned char second) {
    started_ = true;
    if (first == '<') {
      plain_ = true;
      return true;
    }
    int window = 15 + 16;  // gzip
    if (encoding_ == Encoding::kDeflate) {
      bool zlib_wrapped = (first & 0x0F) == 8 && ((first << 8) | second) % 31 == 0;
      window = zlib_wrapped ? 15 : -15;
    }
    if (inflateInit2(&z_, window) != Z_OK) {
      started_ = false;
      return false;
    }
    return true;
  }

  Encoding encoding_;
  z_stream z_{};
  bool started_ = false;
  bool plain_ = false;
  bool ended_ = false;
};

// The session and connection kept by exchanges with keep_alive, for the
// next one to the same place; WinHTTP keeps the socket (and its TLS
// session) in the session.
struct KeptConnection {
  std::mutex mutex;
  std::string place;  // scheme, host, port and proxy
  win::Internet session;
  win::Internet connection;
};

KeptConnection& Kept() {
  static KeptConnection kept;
  return kept;
}

// One exchange, step by step; each step that fails says how the exchange
// ended.
class Exchange {
 public:
  Exchange(const HttpRequest& request, HttpResponse* response)
      : http_(request), response_(*response), deadline_(request.total_timeout_ms) {}
  ~Exchange() {
    // The request is closed first, while the callback may still name this
    // exchange; the kept connection goes back to be kept.
    request_.reset();
    if (keep_) {
      KeptConnection& kept = Kept();
      std::lock_guard<std::mutex> lock(kept.mutex);
      kept.place = place_;
      kept.session = std::move(session_);
      kept.connection = std::move(connection_);
    }
  }
  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;

  void Run() {
    started_ = Clock::now();
    Run1();
    response_.timings.total_us = Micros(started_, Clock::now());
  }

 private:
  void Run1() {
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
      if (http_.record) KeepOtherBody();
      return;
    }
    ReadBody();
  }

  static long long Micros(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration_cast<std::chrono::microseconds>(to - from).count();
  }

  // Ends the exchange with error; false, for the step to return.
  bool End(HttpResponse::Outcome outcome, int error) {
    response_.outcome = outcome;
    response_.error = error;
    if (!http_.record) response_.body.clear();
    keep_ = false;
    return false;
  }
  // Ends the exchange with the error of the WinHTTP call that failed: a
  // time-out once the whole exchange has run out of time, or when the call
  // failed only after waiting as long as its own time-out allowed (some
  // WinHTTP implementations report a lapsed receive time-out as a
  // connection error); cancelled when the progress callback asked for it.
  bool EndOnFailure(HttpResponse::Outcome outcome) {
    DWORD error = GetLastError();
    if (cancelled_) return End(outcome, kHttpCancelled);
    int number = ErrorNumber(error);
    // The answer may be awaited within WinHttpSendRequest already: the
    // wait for it counts from the start of the send.
    Clock::time_point waited_from =
        outcome == HttpResponse::Outcome::kNoAnswer ? send_started_ : step_started_;
    if (deadline_.Passed() ||
        (step_limit_ms_ > 0 && number == kHttpConnectionAborted &&
         Clock::now() - waited_from >= std::chrono::milliseconds(step_limit_ms_ * 9 / 10))) {
      number = kHttpTimeout;
    }
    if (http_.compression && outcome == HttpResponse::Outcome::kBrokenBody &&
        number == kHttpConnectionAborted) {
      number = kHttpInvalidServerResponse;  // an answer that does not decode
    }
    return End(outcome, number);
  }

  // The step about to wait, and how long it may (0: no bound).
  void StartStep(int own_limit_ms) {
    step_started_ = Clock::now();
    step_limit_ms_ = deadline_.Limit(own_limit_ms);
  }

  // Tells the caller's progress callback where the exchange stands; false
  // (and the exchange ended as cancelled) when it asks to stop.
  bool Progress() {
    if (http_.progress == nullptr || cancelled_) return !cancelled_;
    auto to_send = static_cast<long long>(http_.body.size());
    if (http_.progress(http_.progress_context, sent_, to_send, static_cast<long long>(received_),
                       expected_) != 0) {
      cancelled_ = true;
    }
    return !cancelled_;
  }

  // WinHTTP's notifications, on the calling thread of a synchronous call:
  // the phases of the exchange, whether a connection was made, and the
  // bytes that went out.
  static void CALLBACK OnStatus(HINTERNET, DWORD_PTR context, DWORD status, void* info,
                                DWORD length) {
    auto* self = reinterpret_cast<Exchange*>(context);
    if (self == nullptr) return;
    Clock::time_point now = Clock::now();
    HttpTimings& t = self->response_.timings;
    switch (status) {
      case WINHTTP_CALLBACK_STATUS_RESOLVING_NAME:
        self->resolving_ = now;
        break;
      case WINHTTP_CALLBACK_STATUS_NAME_RESOLVED:
        t.resolve_us += Micros(self->resolving_, now);
        break;
      case WINHTTP_CALLBACK_STATUS_CONNECTING_TO_SERVER:
        self->connecting_ = now;
        self->connected_new_ = true;
        self->connecting_seen_ = true;
        break;
      case WINHTTP_CALLBACK_STATUS_CONNECTED_TO_SERVER:
        t.connect_us += Micros(self->connecting_, now);
        self->connected_ = now;
        self->connected_seen_ = true;
        break;
      case WINHTTP_CALLBACK_STATUS_SENDING_REQUEST:
        // After a new connection, what came before the request was the TLS
        // handshake.
        if (self->http_.tls && self->connected_new_ && t.tls_us == 0) {
          t.tls_us = Micros(self->connected_, now);
        }
        self->sending_ = now;
        break;
      case WINHTTP_CALLBACK_STATUS_REQUEST_SENT:
        t.send_us += Micros(self->sending_, now);
        self->sent_at_ = now;
        if (info != nullptr && length >= sizeof(DWORD)) {
          self->sent_ = static_cast<long long>(self->http_.body.size());
        }
        self->Progress();
        break;
      default:
        break;
    }
  }

  bool Open() {
    place_ = std::string(http_.tls ? "https://" : "http://") + http_.url.host + ":" +
             std::to_string(http_.url.port) + " " + http_.proxy;
    {
      // An exchange without keep_alive closes the kept connection first, and
      // so does one to another place.
      KeptConnection& kept = Kept();
      std::lock_guard<std::mutex> lock(kept.mutex);
      if (http_.keep_alive && kept.session != nullptr && kept.place == place_) {
        session_ = std::move(kept.session);
        connection_ = std::move(kept.connection);
        reused_ = true;
      }
      kept.connection.reset();
      kept.session.reset();
      kept.place.clear();
    }
    if (!session_) {
      // The session has the proxy the library chose, or none: nothing of
      // the machine's decides behind the library's back.  The bypass list
      // was applied when the proxy was chosen; "<-loopback>" keeps the proxy
      // for loopback addresses too.
      std::wstring proxy = win::Wide(http_.proxy);
      if (proxy.empty()) {
        session_.reset(WinHttpOpen(L"RVService Session", WINHTTP_ACCESS_TYPE_NO_PROXY,
                                   WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
      } else {
        session_.reset(WinHttpOpen(L"RVService Session", WINHTTP_ACCESS_TYPE_NAMED_PROXY,
                                   proxy.c_str(), L"<-loopback>", 0));
      }
      if (!session_) return EndOnFailure(HttpResponse::Outcome::kNotSent);
      OwnConnectionPool(session_.get());
      std::wstring host = win::Wide(http_.url.host);
      connection_.reset(WinHttpConnect(session_.get(), host.c_str(),
                                       static_cast<INTERNET_PORT>(http_.url.port), 0));
      if (!connection_) return EndOnFailure(HttpResponse::Outcome::kNotSent);
    }
    WinHttpSetStatusCallback(session_.get(), OnStatus, WINHTTP_CALLBACK_FLAG_ALL_NOTIFICATIONS, 0);
    std::wstring target = win::Wide(http_.url.target);
    request_.reset(WinHttpOpenRequest(connection_.get(), L"POST", target.c_str(), nullptr,
                                      WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                      http_.tls ? WINHTTP_FLAG_SECURE : 0));
    if (!request_) return EndOnFailure(HttpResponse::Outcome::kNotSent);
    HINTERNET request = request_.get();

    // Redirects are answers, never followed; no cookie is kept; a
    // connection is kept only when asked for.
    DWORD off = WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_COOKIES;
    if (!http_.keep_alive) off |= WINHTTP_DISABLE_KEEP_ALIVE;
    WinHttpSetOption(request, WINHTTP_OPTION_DISABLE_FEATURE, &off, sizeof off);
    if (http_.compression) {
      DWORD decode = WINHTTP_DECOMPRESSION_FLAG_ALL;
      WinHttpSetOption(request, WINHTTP_OPTION_DECOMPRESSION, &decode, sizeof decode);
    }

    // Credentials a proxy may have by any scheme it asks for are the
    // request's from the start, so that a WinHTTP that answers a challenge
    // within WinHttpReceiveResponse answers it; the others are given only
    // after a challenge, by a scheme that hides them (Run).
    if (http_.proxy_credentials && !http_.proxy.empty() && http_.proxy_basic_allowed) {
      std::wstring user = win::Wide(http_.proxy_user);
      std::wstring password = win::Wide(http_.proxy_password);
      WinHttpSetOption(request, WINHTTP_OPTION_PROXY_USERNAME, user.data(),
                       static_cast<DWORD>(user.size()));
      WinHttpSetOption(request, WINHTTP_OPTION_PROXY_PASSWORD, password.data(),
                       static_cast<DWORD>(password.size()));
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

  // A head of the exchange, as WinHTTP holds it (request or answer).
  void RecordHead(bool sent) {
    if (!http_.record) return;
    DWORD query = WINHTTP_QUERY_RAW_HEADERS_CRLF;
    if (sent) query |= WINHTTP_QUERY_FLAG_REQUEST_HEADERS;
    DWORD size = 0;
    WinHttpQueryHeaders(request_.get(), query, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &size,
                        WINHTTP_NO_HEADER_INDEX);
    if (size == 0) return;
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    if (!WinHttpQueryHeaders(request_.get(), query, WINHTTP_HEADER_NAME_BY_INDEX, text.data(),
                             &size, WINHTTP_NO_HEADER_INDEX)) {
      return;
    }
    text.resize(size / sizeof(wchar_t));
    response_.heads.push_back({sent, win::Utf8(text)});
  }

  bool Send() {
    if (deadline_.Passed()) return End(HttpResponse::Outcome::kNotSent, kHttpTimeout);
    if (!Progress()) return End(HttpResponse::Outcome::kNotSent, kHttpCancelled);
    SetTimeouts(request_.get(), http_, deadline_);
    auto length = static_cast<DWORD>(http_.body.size());
    void* body = const_cast<char*>(http_.body.data());
    StartStep(std::max(http_.connect_timeout_ms, http_.send_timeout_ms));
    send_started_ = step_started_;
    connected_new_ = false;
    BOOL sent;
    DWORD error = ERROR_SUCCESS;
    {
      // A send after a proxy's challenge first reads what is left of the
      // challenge and may close its connection: it goes without the watch.
      std::optional<DeadlineWatch> watch;
      if (!resent_) watch.emplace(request_.get(), http_, deadline_);
      sent = WinHttpSendRequest(request_.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, body, length,
                                length, reinterpret_cast<DWORD_PTR>(this));
      if (!sent) error = GetLastError();
    }
    resent_ = true;
    // A connection of the session's own is new; a kept one was used again
    // unless WinHTTP had to connect anew.
    if (!reused_) {
      response_.connection = HttpResponse::Connection::kNew;
    } else if (response_.connection == HttpResponse::Connection::kNone || connected_new_) {
      response_.connection =
          connected_new_ ? HttpResponse::Connection::kReplaced : HttpResponse::Connection::kKept;
    }
    if (!sent) {
      // The error of the send, not of what ran after it (the watch, the
      // record of the head).
      RecordHead(true);
      if (connecting_seen_ && !connected_seen_) {
        // No connection was made: whatever error WinHTTP gives, the server
        // (or the proxy) could not be reached.
        response_.connection = HttpResponse::Connection::kNone;
        if (!cancelled_ && !deadline_.Passed() && ErrorNumber(error) == kHttpConnectionAborted) {
          return End(HttpResponse::Outcome::kNotSent, kHttpCannotConnect);
        }
      }
      SetLastError(error);
      return EndOnFailure(HttpResponse::Outcome::kNotSent);
    }
    RecordHead(true);
    sent_ = static_cast<long long>(http_.body.size());
    if (sent_at_ == Clock::time_point()) sent_at_ = Clock::now();
    return true;
  }

  bool Receive() {
    SetTimeouts(request_.get(), http_, deadline_);
    StartStep(http_.receive_timeout_ms);
    if (!Progress()) return End(HttpResponse::Outcome::kNoAnswer, kHttpCancelled);
    if (!WinHttpReceiveResponse(request_.get(), nullptr)) {
      return EndOnFailure(HttpResponse::Outcome::kNoAnswer);
    }
    Clock::time_point answered = Clock::now();
    response_.timings.wait_us += Micros(sent_at_, answered);
    answered_ = answered;
    RecordHead(false);
    unsigned long long status = 0;
    if (!QueryNumber(request_.get(), WINHTTP_QUERY_STATUS_CODE, &status) || status > 999) {
      return End(HttpResponse::Outcome::kNoAnswer, kHttpInvalidServerResponse);
    }
    response_.status = static_cast<int>(status);
    return true;
  }

  // The body of an answer other than 200, kept for the record as far as it
  // comes within the bounds.
  void KeepOtherBody() {
    std::string& body = response_.body;
    std::size_t max = http_.max_body_bytes;
    while (!deadline_.Passed()) {
      SetTimeouts(request_.get(), http_, deadline_);
      DWORD available = 0;
      if (!WinHttpQueryDataAvailable(request_.get(), &available) || available == 0) return;
      DWORD want = std::min(available, kReadSize);
      if (max != 0 && want > max - body.size()) return;
      std::size_t used = body.size();
      body.resize(used + want);
      DWORD read = 0;
      bool ok = WinHttpReadData(request_.get(), &body[used], want, &read) != FALSE;
      body.resize(used + read);
      if (!ok || read == 0) return;
    }
  }

  bool ReadBody() {
    std::size_t max = http_.max_body_bytes;
    unsigned long long announced = 0;
    bool has_length = QueryNumber(request_.get(), WINHTTP_QUERY_CONTENT_LENGTH, &announced);
    // The bound is the decoded body's, when the body is encoded.
    Encoding encoding = http_.compression ? BodyEncoding(request_.get()) : Encoding::kNone;
    std::optional<BodyDecoder> decoder;
    if (encoding != Encoding::kNone) decoder.emplace(encoding);
    expected_ = has_length ? static_cast<long long>(announced) : -1;
    if (has_length && !decoder && max != 0 && announced > max) {
      return End(HttpResponse::Outcome::kBrokenBody, kHttpInvalidServerResponse);
    }
    // The filter, when there is one, takes the body piece by piece (never
    // for a record, which shows the body as it came).
    BodyFilter* filter = http_.record ? nullptr : http_.body_filter;
    std::string& body = response_.body;
    std::string piece;      // the bytes read, unless they go to the body as they are
    std::string decoded;    // what a piece decoded to, for the filter
    std::size_t total = 0;  // bytes of the body (decoded) so far, kept or not
    bool direct = !decoder && filter == nullptr;
    while (true) {
      if (deadline_.Passed()) return End(HttpResponse::Outcome::kBrokenBody, kHttpTimeout);
      if (!Progress()) return End(HttpResponse::Outcome::kBrokenBody, kHttpCancelled);
      SetTimeouts(request_.get(), http_, deadline_);
      StartStep(http_.receive_timeout_ms);
      DWORD available = 0;
      if (!WinHttpQueryDataAvailable(request_.get(), &available)) {
        return EndOnFailure(HttpResponse::Outcome::kBrokenBody);
      }
      if (available == 0) break;
      DWORD want = std::min(available, kReadSize);
      if (!decoder && max != 0 && want > max - total) {
        return End(HttpResponse::Outcome::kBrokenBody, kHttpInvalidServerResponse);
      }
      // Memory grows with what arrived, never with what was announced.
      std::string& into = direct ? body : piece;
      std::size_t used = direct ? body.size() : 0;
      into.resize(used + want);
      DWORD read = 0;
      if (!WinHttpReadData(request_.get(), &into[used], want, &read)) {
        into.resize(used);
        return EndOnFailure(HttpResponse::Outcome::kBrokenBody);
      }
      into.resize(used + read);
      received_ += read;
      if (read == 0) break;
      if (decoder) {
        decoded.clear();
        if (!decoder->Add(piece.data(), piece.size(), max, &total, filter ? &decoded : &body)) {
          return End(HttpResponse::Outcome::kBrokenBody, kHttpInvalidServerResponse);
        }
        if (filter != nullptr) filter->Take(decoded, &body);
      } else {
        total += read;
        if (filter != nullptr) filter->Take(piece, &body);
      }
    }
    response_.timings.receive_us = Micros(answered_, Clock::now());
    if (has_length && !decoder && total < announced) {
      // The connection closed before the announced length came.
      return End(HttpResponse::Outcome::kBrokenBody, kHttpConnectionAborted);
    }
    if (decoder && !decoder->Complete()) {
      return End(HttpResponse::Outcome::kBrokenBody, kHttpInvalidServerResponse);
    }
    if (filter != nullptr) {
      filter->Finish(&body);
      response_.body_filtered = true;
    }
    response_.outcome = HttpResponse::Outcome::kAnswered;
    keep_ = http_.keep_alive;
    Progress();
    return true;
  }

  const HttpRequest& http_;
  HttpResponse& response_;
  Deadline deadline_;
  Clock::time_point started_;
  Clock::time_point send_started_;
  Clock::time_point step_started_;
  int step_limit_ms_ = 0;
  // Phases, from WinHTTP's notifications.
  Clock::time_point resolving_, connecting_, connected_, sending_, sent_at_, answered_;
  bool connected_new_ = false;
  bool connecting_seen_ = false;
  bool connected_seen_ = false;
  bool reused_ = false;
  bool resent_ = false;  // the request was sent before (after a proxy's challenge)
  bool keep_ = false;
  bool cancelled_ = false;
  long long sent_ = 0;
  std::size_t received_ = 0;
  long long expected_ = -1;
  std::string place_;
  // Closed in the reverse order: request, connection, session.
  win::Internet session_;
  win::Internet connection_;
  win::Internet request_;
};

}  // namespace

void CloseKeptConnection() {
  KeptConnection& kept = Kept();
  std::lock_guard<std::mutex> lock(kept.mutex);
  kept.connection.reset();
  kept.session.reset();
  kept.place.clear();
}

void InitializeHttp() {
  InitializeBodyStorage();
  Kept();
}

void ShutdownHttp() {
  CloseKeptConnection();
  ReleaseBodyStorage();
}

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
