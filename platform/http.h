// One HTTP POST over HTTP or HTTPS, with a proxy choice and time-outs.
//
// Errors of the network are reported with the error numbers of the Windows
// HTTP services, which the library's callers know from its Windows build and
// find in its status codes: see HttpError.
#ifndef KOLVARIN_PLATFORM_HTTP_H_
#define KOLVARIN_PLATFORM_HTTP_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kolvarin::platform {

// Error numbers of a failed exchange.
enum HttpError {
  kHttpTimeout = 12002,
  kHttpNameNotResolved = 12007,
  kHttpCancelled = 12017,  // the progress callback asked to stop
  kHttpCannotConnect = 12029,
  kHttpConnectionAborted = 12030,
  kHttpInvalidServerResponse = 12152,
  kHttpSecureFailure = 12175,
  kHttpAutoProxyFailed = 12180,
};

// A URL split into the parts a request needs.
struct UrlParts {
  std::string scheme;  // "http" or "https", lower case
  std::string host;    // as written; IPv6 addresses without brackets
  int port = 0;        // the scheme's default when the URL names none
  std::string target;  // path and query, "/" when the URL has no path
};

// False when url is not an absolute http or https URL with a host.
bool SplitUrl(std::string_view url, UrlParts* parts);

// Takes an answer's body piece by piece as it arrives, in place of
// HttpResponse::body, so that what the caller has no use for in the body
// never takes memory: each decoded piece goes to Take, which appends what it
// keeps to the body; Finish follows the last piece of a complete answer of
// status 200.  The pieces may be cut anywhere.  Filtering the whole body at
// once (FilterWholeBody) must give the same body and the same state as any
// cutting into pieces.  May throw std::bad_alloc, which ends the exchange as
// any lack of memory does.
class BodyFilter {
 public:
  virtual ~BodyFilter() = default;
  virtual void Take(std::string_view piece, std::string* body) = 0;
  virtual void Finish(std::string* body) = 0;
};

// Runs the filter over a whole body received without it, as if the body had
// come as one piece: for a platform layer that does not filter while
// receiving (HttpResponse::body_filtered false).
inline void FilterWholeBody(BodyFilter& filter, std::string* body) {
  std::string kept;
  filter.Take(*body, &kept);
  filter.Finish(&kept);
  body->swap(kept);
}

struct HttpRequest {
  UrlParts url;
  bool tls = false;                  // TLS whatever the scheme says
  std::vector<std::string> headers;  // "Name: value", sent in this order
  std::string_view body;             // kept alive by the caller until HttpPost returns
  std::string proxy;                 // "host:port"; empty: direct
  bool proxy_credentials = false;    // answer the proxy's challenge with:
  std::string proxy_user;            //   (UTF-8)
  std::string proxy_password;        //   (UTF-8)
  bool proxy_basic_allowed = true;   // false: only schemes that hide the password
  int connect_timeout_ms = 0;        // each: 0 means no limit
  int send_timeout_ms = 0;
  int receive_timeout_ms = 0;
  int total_timeout_ms = 0;        // the whole exchange, whatever its progress
  std::size_t max_body_bytes = 0;  // 0 means no limit (of the decoded body)

  // Keep the connection (and its TLS session) after the exchange, for the
  // next exchange with keep_alive to the same host, port and proxy; one
  // connection is kept.  A kept connection that the peer closed, or that has
  // anything to read, before the request goes out is replaced by a new one.
  // Once any byte of the request went out, the request is never sent again:
  // a kept connection that dies then ends the exchange as kNoAnswer with
  // kHttpConnectionAborted.  An exchange without keep_alive closes the kept
  // connection first and uses a connection of its own, closed at its end.
  bool keep_alive = false;
  // Decode a gzip or deflate Content-Encoding of the answer (the caller puts
  // the Accept-Encoding header among `headers`).  max_body_bytes bounds the
  // decoded body; an answer that cannot be decoded is a broken body with
  // kHttpInvalidServerResponse.
  bool compression = false;
  // Record what went over the wire and how long each phase took, for a
  // trace (HttpResponse::heads, timings).
  bool record = false;
  // Called on the caller's thread while the exchange runs: at least once a
  // second, and whenever bytes go out or come in.  sent and to_send count
  // the request body; received counts the answer's body as it arrives (before
  // decoding), expected is its Content-Length or -1.  A non-zero return
  // ends the exchange with kHttpCancelled, in whatever stage it is.  Must
  // not throw.
  int (*progress)(void* context, long long sent, long long to_send, long long received,
                  long long expected) = nullptr;
  void* progress_context = nullptr;
  // When set, a layer that can filters the body of an answer of status 200
  // while it arrives (see BodyFilter) and says so in
  // HttpResponse::body_filtered; a layer that cannot leaves the body whole,
  // and the caller runs FilterWholeBody.  max_body_bytes still bounds every
  // decoded byte that arrived, kept or not.  The body of an answer other
  // than 200 is never filtered.  Not with `record`: a record shows the body
  // as it came.
  BodyFilter* body_filter = nullptr;
};

// Microseconds of each phase of an exchange (recorded only when asked).
// Phases that did not happen (no name resolution or TLS handshake on a kept
// connection, no answer after a failed send) are 0.
struct HttpTimings {
  long long resolve_us = 0;  // name resolution
  long long connect_us = 0;  // TCP connection (to the proxy, when there is one)
  long long tls_us = 0;      // TLS handshake
  long long send_us = 0;     // the request, from the first byte to the last
  long long wait_us = 0;     // from the end of the request to the first byte of the answer
  long long receive_us = 0;  // the answer, from its first byte to its last
  long long total_us = 0;    // the whole exchange
};

struct HttpResponse {
  // How the exchange ended.
  enum class Outcome {
    kAnswered,    // a status was received; status and (for 200) body are set
    kNotSent,     // the request could not be sent: error is set
    kNoAnswer,    // the request was sent, no answer came: error is set
    kBrokenBody,  // status 200 came, but the body broke off: error is set
  };
  Outcome outcome = Outcome::kNotSent;
  int error = 0;
  int status = 0;
  std::string body;
  // True when the body went through HttpRequest::body_filter while it
  // arrived: body holds what the filter kept.
  bool body_filtered = false;

  // The connection the exchange used.
  enum class Connection {
    kNone,      // none was made
    kNew,       // a new one
    kKept,      // the one kept from an earlier exchange
    kReplaced,  // the kept one had been closed by the peer: a new one
  };
  Connection connection = Connection::kNone;

  // Recorded when HttpRequest::record is set.  The heads in the order they
  // went and came: request line and headers as sent (a CONNECT to a proxy
  // included), status line and headers as received, each with its line
  // ends.  With a failed exchange, body keeps what had come of it.
  struct Head {
    bool sent;  // true: a request head; false: an answer's head
    std::string text;
  };
  std::vector<Head> heads;
  HttpTimings timings;
};

// Posts the request and waits for the whole answer (bounded by the
// time-outs and the total time-out, which end it with kHttpTimeout).  A body
// larger than max_body_bytes, announced or arriving, ends it as a broken body
// with kHttpInvalidServerResponse; nothing is reserved beyond what arrived.
// Throws std::bad_alloc, with every handle released, when memory runs out.  TLS always verifies the
// server against the system's CA store, or $SSL_CERT_FILE / $SSL_CERT_DIR when set.  Redirects are
// not followed. The body is received into the kept body storage, when there is one.
HttpResponse HttpPost(const HttpRequest& request);

// Storage for answer bodies: a body whose text is no longer needed gives its
// storage back here, and the next exchange receives into it, so that a large
// answer does not take fresh memory on every call.  One buffer is kept, the
// larger one offered, and none larger than kBodyStorageMax bytes (room for
// the body of a route of 100,000 points once its usual points are cut out,
// about 5 MB, in a string grown by doubling).
constexpr std::size_t kBodyStorageMax = std::size_t{8} << 20;
void KeepBodyStorage(std::string body);
// The capacity kept now (0: none).
std::size_t BodyStorageKept();
// Frees the kept storage; storage offered afterwards is not kept.  Runs at
// unload.
void ReleaseBodyStorage();

// Closes the connection kept by exchanges with keep_alive, if there is one.
void CloseKeptConnection();

// Runs once at load, before any exchange.
void InitializeHttp();
// Releases what InitializeHttp and the exchanges keep (the kept connection
// too).  Runs once at unload.
void ShutdownHttp();

}  // namespace kolvarin::platform

#endif  // KOLVARIN_PLATFORM_HTTP_H_
