// A scripted HTTP server on loopback for exchange tests: it records the
// exact bytes of every request and answers each with the next scripted reply.
// With a certificate and key it speaks TLS.
#ifndef KOLVARIN_TESTS_SUPPORT_SOAP_SERVER_H_
#define KOLVARIN_TESTS_SUPPORT_SOAP_SERVER_H_

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kolvarin_test {

struct Reply {
  enum class Kind {
    kNormal,            // status line, headers and body
    kSilent,            // read the request, never answer (until the server stops)
    kCloseMidBody,      // send status 200, announce the body, send half, close
    kCloseAtOnce,       // read the request and close without a word
    kRaw,               // send `body` as the whole raw answer
    kStallAfterHead,    // send the status and headers, then nothing more
    kTrickle,           // send the answer one byte every `interval_ms`
    kReset,             // read the request and reset the connection
    kEndlessChunks,     // send status 200 and chunks of `body` for ever
    kCloseAfterAnswer,  // answer as kNormal, then close the connection
    kStream,            // send the status line and headers (no length but one in
                        // `extra_headers`), then the pieces `stream` gives until it
                        // gives an empty one, then close
  };
  Kind kind = Kind::kNormal;
  int status = 200;
  std::string body;
  std::string content_type = "text/xml; charset=utf-8";
  // kNormal, kStallAfterHead: the Content-Length announced, when not the
  // body's own (kNormal then sends the body and stalls).
  unsigned long long announced_length = 0;
  int interval_ms = 200;  // kTrickle
  // Header lines ("Name: value\r\n" each) after Content-Type.
  std::string extra_headers;
  // kStream: the next piece of the body.
  std::function<std::string()> stream;
};

// The usual answer: a SOAP envelope whose Body holds `inner`.
Reply SoapReply(const std::string& inner, int status = 200);

// A proxy configuration script as a web server hands it out.
Reply ScriptReply(const std::string& script, int status = 200);

// A configuration script whose FindProxyForURL returns `answer`.
std::string ScriptAnswering(const std::string& answer);

class SoapServer {
 public:
  // Listens on 127.0.0.1 at `port`, or at a free port when it is 0.
  // cert_file/key_file: PEM files for TLS; empty for plain HTTP.
  explicit SoapServer(const std::string& cert_file = "", const std::string& key_file = "",
                      int port = 0);
  ~SoapServer();
  SoapServer(const SoapServer&) = delete;
  SoapServer& operator=(const SoapServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port><path>" (https for a TLS server).
  std::string Url(const std::string& path = "/RVWS/Service.asmx") const;

  // Queues the answer to the next request (requests beyond the script get
  // the standing reply, or a 500 answer when there is none).
  void Push(Reply reply);
  // The answer to every request beyond the script.
  void SetStandingReply(Reply reply);
  // Keeps only the last `keep` requests in the record (long benchmark runs).
  void LimitRecord(std::size_t keep);

  // Raw bytes of the requests received so far: head and body as sent.
  std::vector<std::string> Requests() const;
  // The body of request i (what follows the blank line).
  std::string Body(std::size_t i) const;
  // The head of request i (request line and headers, without the blank line).
  std::string Head(std::size_t i) const;
  std::size_t RequestCount() const;
  // Connections accepted so far, and how many of them have been closed.
  std::size_t ConnectionCount() const { return accepted_; }
  std::size_t ClosedConnectionCount() const { return closed_; }

 private:
  void Serve();
  void Handle(int fd);
  static std::string Head(const Reply& reply);
  void WaitForStop();

  int listen_fd_ = -1;
  int port_ = 0;
  void* tls_context_ = nullptr;
  std::atomic<bool> stopping_{false};
  std::atomic<std::size_t> accepted_{0};
  std::atomic<std::size_t> closed_{0};
  mutable std::mutex mutex_;
  std::condition_variable stop_cv_;
  std::deque<Reply> script_;
  std::shared_ptr<const Reply> standing_reply_;
  std::size_t record_limit_ = static_cast<std::size_t>(-1);
  std::vector<std::string> requests_;
  // One thread per connection, with whether it has ended: ended ones are
  // joined as new connections come, so that a server taking many thousands
  // of connections holds only the threads of the open ones.
  struct Handler {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> ended;
  };
  std::vector<Handler> handlers_;
  std::thread acceptor_;
};

// A certificate authority and a server certificate for 127.0.0.1 and
// localhost, made with the openssl command in a temporary directory.
struct TestCertificates {
  std::string dir;
  std::string ca_file;
  std::string cert_file;
  std::string key_file;
  bool ok = false;
};
TestCertificates MakeTestCertificates(const std::string& dir);

// Certificates of the same authority and key that no client may accept for
// 127.0.0.1: one made out to another host, one that expired in 2020.  Empty
// paths when openssl could not make them.
struct BadCertificates {
  std::string other_host_file;
  std::string expired_file;
};
BadCertificates MakeBadCertificates(const TestCertificates& certs);

}  // namespace kolvarin_test

#endif  // KOLVARIN_TESTS_SUPPORT_SOAP_SERVER_H_
