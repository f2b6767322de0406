/*
 * Serves scripted HTTP answers over loopback, plain or TLS, and makes the certificates for it with
 * the openssl command. The constructor opens the socket and starts Serve, which gives each
 * accepted connection a thread running Handle; that reads a request, records it, takes a reply and
 * acts out the reply's kind. mutex_ guards the script, the standing reply and the record, which
 * test threads and handlers share. stopping_ and stop_cv_ tell the threads to end, and the
 * destructor joins them before it releases what they use. MakeBadCertificates builds on files that
 * MakeTestCertificates leaves behind.
 */
#include "support/soap_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace kolvarin_test {
namespace {

// One connection, plain or TLS.
class Connection {
 public:
  // Takes over fd, which the destructor closes even after a failed handshake. A null context means
  // a plain connection; otherwise the handshake is done here, so check ok() before reading.
  Connection(int fd, SSL_CTX* context) : fd_(fd) {
    if (context != nullptr) {
      ssl_ = SSL_new(context);
      SSL_set_fd(ssl_, fd_);
      if (SSL_accept(ssl_) != 1) {
        // Freed and cleared at once, so that the destructor sends no TLS shutdown on a session
        // that never came up.
        SSL_free(ssl_);
        ssl_ = nullptr;
        ok_ = false;
      }
    }
  }
  ~Connection() {
    if (ssl_ != nullptr) {
      // Sends the TLS closing alert, which must go out before the socket is closed. The peer's own
      // alert is not awaited.
      SSL_shutdown(ssl_);
      SSL_free(ssl_);
    }
    close(fd_);
  }
  bool ok() const { return ok_; }
  int fd() const { return fd_; }

  // Waits up to timeout_ms for data; returns bytes read, 0 at the end, -1.
  long Read(char* buffer, size_t size, int timeout_ms) {
    // OpenSSL may already hold decrypted bytes from an earlier record. The socket could then look
    // idle, and polling it would wait for data that is in fact here.
    if (ssl_ == nullptr || SSL_pending(ssl_) == 0) {
      pollfd p{fd_, POLLIN, 0};
      // A timeout and a failed poll both give -1, which Handle takes as a reason to look at
      // stopping_ and try again.
      if (poll(&p, 1, timeout_ms) <= 0) return -1;
    }
    if (ssl_ != nullptr) {
      int n = SSL_read(ssl_, buffer, static_cast<int>(size));
      // Any failure of the TLS read counts as the end of the connection.
      return n > 0 ? n : 0;
    }
    return ::read(fd_, buffer, size);
  }
  // Loops because a send may take only part of the data. False means the peer is gone or the
  // connection failed; some bytes may have been sent by then.
  bool Write(const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
      long n = ssl_ != nullptr
                   ? SSL_write(ssl_, data.data() + sent, static_cast<int>(data.size() - sent))
                   : ::send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<size_t>(n);
    }
    return true;
  }

 private:
  int fd_;
  // Null for a plain connection and also after a failed handshake; ok_ tells these two apart.
  SSL* ssl_ = nullptr;
  bool ok_ = true;
};

std::string StatusText(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 404:
      return "Not Found";
    case 407:
      return "Proxy Authentication Required";
    case 500:
      return "Internal Server Error";
    // Other codes still give a well-formed status line, such as "HTTP/1.1 503 Status".
    default:
      return "Status";
  }
}

// Gives 0 when the header is absent, so such a request is taken to have no body. Header names are
// case-insensitive, hence the lower-cased copy.
size_t ContentLength(const std::string& head) {
  std::string lower = head;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  size_t pos = lower.find("\r\ncontent-length:");
  if (pos == std::string::npos) return 0;
  // The 17 skips the search text itself: 2 bytes of line break and 15 of "content-length:".
  // strtoul passes over the blank after it and stops at the line's end.
  return std::strtoul(lower.c_str() + pos + 17, nullptr, 10);
}

}  // namespace

Reply SoapReply(const std::string& inner, int status) {
  Reply reply;
  reply.status = status;
  // The xsi and xsd prefixes are declared on the envelope so that inner may use them, for instance
  // in a type attribute. inner is inserted as markup, without escaping.
  reply.body =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
      "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
      "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><soap:Body>" +
      inner + "</soap:Body></soap:Envelope>";
  return reply;
}

Reply ScriptReply(const std::string& script, int status) {
  Reply reply;
  reply.status = status;
  reply.body = script;
  // The media type of proxy auto-configuration scripts.
  reply.content_type = "application/x-ns-proxy-autoconfig";
  return reply;
}

// The answer lands inside single quotes, so it must hold no quote or backslash. "DIRECT" gives a
// script that returns DIRECT for any URL and host.
std::string ScriptAnswering(const std::string& answer) {
  return "function FindProxyForURL(url, host) { return '" + answer + "'; }";
}

// An empty cert_file means plain HTTP, and key_file is then not looked at. Port 0 lets the system
// choose a free port. Throws when the TLS files cannot be loaded or the port cannot be bound.
SoapServer::SoapServer(const std::string& cert_file, const std::string& key_file, int port) {
  // A client that hangs up early must not end the test process.
  signal(SIGPIPE, SIG_IGN);
  if (!cert_file.empty()) {
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    // The certificate is loaded before the key, so that OpenSSL can refuse a key that does not
    // belong to it.
    if (context == nullptr || SSL_CTX_use_certificate_chain_file(context, cert_file.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(context, key_file.c_str(), SSL_FILETYPE_PEM) != 1) {
      throw std::runtime_error("TLS set-up failed");
    }
    tls_context_ = context;
  }
  listen_fd_ = socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  // Lets a fixed port be bound again while closed connections of an earlier server linger on it.
  setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listen_fd_, 16) != 0) {
    throw std::runtime_error("cannot listen on loopback");
  }
  // Reads back the port really bound, which for port 0 is known only now; Url depends on it.
  socklen_t length = sizeof address;
  getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  // Started last, because Serve uses the listening socket, and its handlers the TLS context, right
  // away.
  acceptor_ = std::thread([this] { Serve(); });
}

SoapServer::~SoapServer() {
  stopping_ = true;
  stop_cv_.notify_all();
  shutdown(listen_fd_, SHUT_RDWR);
  close(listen_fd_);
  // Joined before the handlers, because Serve adds to handlers_. After this the list no longer
  // changes and can be walked without the lock.
  acceptor_.join();
  for (Handler& handler : handlers_) handler.thread.join();
  // Freed after the handlers have ended, since their connections are made from it.
  if (tls_context_ != nullptr) SSL_CTX_free(static_cast<SSL_CTX*>(tls_context_));
}

// The host is the numeric loopback address, which the test certificate names too. path is appended
// as it is, so it needs its own leading slash.
std::string SoapServer::Url(const std::string& path) const {
  return std::string(tls_context_ != nullptr ? "https" : "http") +
         "://127.0.0.1:" + std::to_string(port_) + path;
}

// Replies are used first in, first out, one per request, whichever connection the request comes
// on.
void SoapServer::Push(Reply reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  script_.push_back(std::move(reply));
}

void SoapServer::SetStandingReply(Reply reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Held by shared pointer, so a large body is not copied for each request, and a handler still
  // sending the former reply keeps it alive.
  standing_reply_ = std::make_shared<const Reply>(std::move(reply));
}

// Takes effect when the next request is recorded. With a limit of 2, the third request pushes out
// the first, and index 0 then means the second.
void SoapServer::LimitRecord(std::size_t keep) {
  std::lock_guard<std::mutex> lock(mutex_);
  record_limit_ = keep;
}

std::vector<std::string> SoapServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

std::size_t SoapServer::RequestCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Counts the requests still kept, so it does not rise above the limit set by LimitRecord.
  return requests_.size();
}

std::string SoapServer::Body(std::size_t i) const {
  // Works on a copy, so handlers may go on recording. An index beyond the record throws
  // std::out_of_range.
  std::string request = Requests().at(i);
  size_t end = request.find("\r\n\r\n");
  return end == std::string::npos ? std::string() : request.substr(end + 4);
}

std::string SoapServer::Head(std::size_t i) const {
  std::string request = Requests().at(i);
  return request.substr(0, request.find("\r\n\r\n"));
}

void SoapServer::Serve() {
  while (!stopping_) {
    pollfd p{listen_fd_, POLLIN, 0};
    // The short wait lets the loop see stopping_ even when no client connects.
    if (poll(&p, 1, 100) <= 0) continue;
    int fd = accept(listen_fd_, nullptr, nullptr);
    if (fd < 0) continue;
    // Answers go out as soon as they are written, as a server's do.
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Raised before the handler starts, so closed_ cannot run ahead of it.
    ++accepted_;
    std::lock_guard<std::mutex> lock(mutex_);
    // A thread must be joined before its object is destroyed. The join cannot block on mutex_,
    // held here, because the flag is set after Handle has returned.
    auto ended = [](Handler& handler) {
      if (!*handler.ended) return false;
      handler.thread.join();
      return true;
    };
    handlers_.erase(std::remove_if(handlers_.begin(), handlers_.end(), ended), handlers_.end());
    // Shared with the thread, because Handler objects move when the vector grows or is tidied.
    auto flag = std::make_shared<std::atomic<bool>>(false);
    handlers_.push_back(Handler{std::thread([this, fd, flag] {
                                  Handle(fd);
                                  *flag = true;
                                }),
                                flag});
  }
}

// The status line and headers of a reply, announcing its body's length (or
// the length it claims).
std::string SoapServer::Head(const Reply& reply) {
  // A body of 5 bytes with an announced length of 100 leaves the client waiting for 95 more; 0
  // means the true size.
  unsigned long long length =
      reply.announced_length != 0 ? reply.announced_length : reply.body.size();
  // extra_headers must end each of its lines with a line break, as Content-Length follows
  // directly.
  return "HTTP/1.1 " + std::to_string(reply.status) + " " + StatusText(reply.status) +
         "\r\nContent-Type: " + reply.content_type + "\r\n" + reply.extra_headers +
         "Content-Length: " + std::to_string(length) + "\r\n\r\n";
}

void SoapServer::WaitForStop() {
  std::unique_lock<std::mutex> lock(mutex_);
  // The wait releases mutex_, so other handlers go on meanwhile. The condition also covers a stop
  // that came before the call.
  stop_cv_.wait(lock, [this] { return stopping_.load(); });
}

void SoapServer::Handle(int fd) {
  // Counted once the connection is closed, whichever way Handle ends.
  struct CountClosed {
    std::atomic<std::size_t>& closed;
    ~CountClosed() { ++closed; }
  } count_closed{closed_};
  // Declared after count_closed and thus destroyed before it, so the socket is closed by the time
  // closed_ rises.
  Connection connection(fd, static_cast<SSL_CTX*>(tls_context_));
  if (!connection.ok()) return;
  // Requests on one connection, one after another.
  while (!stopping_) {
    std::string data;
    char buffer[65536];
    size_t head_end = std::string::npos;
    while (head_end == std::string::npos) {
      long n = connection.Read(buffer, sizeof buffer, 100);
      if (stopping_) return;
      if (n == 0) return;
      if (n < 0) continue;
      data.append(buffer, static_cast<size_t>(n));
      head_end = data.find("\r\n\r\n");
    }
    // head_end + 2 keeps the last header's line break. With the head ending at 120 and a length of
    // 30, the request is whole at 120 + 4 + 30 = 154 bytes.
    size_t total = head_end + 4 + ContentLength(data.substr(0, head_end + 2));
    while (data.size() < total) {
      long n = connection.Read(buffer, sizeof buffer, 100);
      if (stopping_ || n == 0) return;
      if (n > 0) data.append(buffer, static_cast<size_t>(n));
    }
    std::shared_ptr<const Reply> scripted;
    {
      // Recording and choosing the reply share one lock, so with parallel connections the recorded
      // order is also the order in which replies are handed out.
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(data);
      if (requests_.size() > record_limit_) {
        auto excess = static_cast<std::ptrdiff_t>(requests_.size() - record_limit_);
        requests_.erase(requests_.begin(), requests_.begin() + excess);
      }
      if (!script_.empty()) {
        scripted = std::make_shared<const Reply>(std::move(script_.front()));
        script_.pop_front();
      } else if (standing_reply_) {
        scripted = standing_reply_;
      } else {
        Reply missing;
        missing.status = 500;
        missing.body = "no scripted reply";
        scripted = std::make_shared<const Reply>(std::move(missing));
      }
    }
    const Reply& reply = *scripted;
    switch (reply.kind) {
      case Reply::Kind::kSilent:
        WaitForStop();
        return;
      case Reply::Kind::kCloseAtOnce:
        return;
      case Reply::Kind::kRaw:
        // The body is the complete answer here, status line included; status and headers of the
        // reply are ignored.
        connection.Write(reply.body);
        return;
      case Reply::Kind::kCloseMidBody: {
        // Announces the full length but sends half: of 101 bytes, 50 go out before the connection
        // closes.
        std::string head = "HTTP/1.1 200 OK\r\nContent-Type: " + reply.content_type +
                           "\r\nContent-Length: " + std::to_string(reply.body.size()) + "\r\n\r\n";
        connection.Write(head + reply.body.substr(0, reply.body.size() / 2));
        return;
      }
      case Reply::Kind::kReset: {
        // Lingering for zero seconds makes the close in Connection's destructor send a reset
        // instead of an orderly end.
        linger reset{1, 0};
        setsockopt(connection.fd(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        return;
      }
      case Reply::Kind::kStallAfterHead:
        if (!connection.Write(Head(reply))) return;
        WaitForStop();
        return;
      case Reply::Kind::kTrickle: {
        std::string answer = Head(reply) + reply.body;
        for (char c : answer) {
          if (stopping_ || !connection.Write(std::string(1, c))) return;
          std::unique_lock<std::mutex> lock(mutex_);
          // Waits on the condition rather than sleeping, so that a stop can cut the pause short.
          // 200 bytes at 10 ms take about 2 s.
          stop_cv_.wait_for(lock, std::chrono::milliseconds(reply.interval_ms),
                            [this] { return stopping_.load(); });
        }
        break;
      }
      case Reply::Kind::kEndlessChunks: {
        std::string chunk = reply.body.empty() ? std::string(65536, 'x') : reply.body;
        char size[32];
        // Chunk sizes are hexadecimal: 65536 bytes are announced as "10000". No zero-sized chunk
        // follows, so the body goes on until the client hangs up or the server stops.
        std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
        chunk = size + chunk + "\r\n";
        if (!connection.Write("HTTP/1.1 200 OK\r\nContent-Type: " + reply.content_type +
                              "\r\nTransfer-Encoding: chunked\r\n\r\n")) {
          return;
        }
        while (!stopping_ && connection.Write(chunk)) {
        }
        return;
      }
      case Reply::Kind::kNormal:
      case Reply::Kind::kCloseAfterAnswer: {
        // Head and body in one write, as one segment when they fit.
        if (!connection.Write(Head(reply) + reply.body)) return;
        // The connection stays open, so the client waits for the missing bytes instead of seeing
        // an early end.
        if (reply.announced_length != 0) {
          WaitForStop();
          return;
        }
        if (reply.kind == Reply::Kind::kCloseAfterAnswer) return;
        break;
      }
      case Reply::Kind::kStream: {
        // No length is announced, so the closing of the connection marks the end of the body.
        if (!connection.Write("HTTP/1.1 " + std::to_string(reply.status) + " " +
                              StatusText(reply.status) + "\r\nContent-Type: " + reply.content_type +
                              "\r\n" + reply.extra_headers + "Connection: close\r\n\r\n")) {
          return;
        }
        while (!stopping_) {
          std::string piece = reply.stream ? reply.stream() : std::string();
          if (piece.empty() || !connection.Write(piece)) return;
        }
        return;
      }
    }
  }
}

// dir must exist and hold no single quote, as it is quoted in the shell script. The paths are
// filled in even on failure, so check ok first.
TestCertificates MakeTestCertificates(const std::string& dir) {
  TestCertificates certs;
  certs.dir = dir;
  certs.ca_file = dir + "/ca.pem";
  certs.cert_file = dir + "/server.pem";
  certs.key_file = dir + "/server.key";
  // Makes a CA, then a server key and request, then signs it. The alternative names go in through
  // a file at signing, where the client will look for the host. The && stops at the first failed
  // step.
  std::string script =
      "cd '" + dir +
      "' && "
      "openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 "
      "-subj '/CN=Kolvarin Test CA' >/dev/null 2>&1 && "
      "openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr "
      "-subj '/CN=127.0.0.1' >/dev/null 2>&1 && "
      "printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\\n' > ext.cnf && "
      "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial "
      "-out server.pem -days 2 -extfile ext.cnf >/dev/null 2>&1";
  certs.ok = std::system(script.c_str()) == 0;
  return certs;
}

// Needs ca.key, server.key and server.csr from a successful MakeTestCertificates in the same
// directory. Both certificates carry the server's key, so they are served with certs.key_file.
BadCertificates MakeBadCertificates(const TestCertificates& certs) {
  BadCertificates bad;
  const std::string& dir = certs.dir;
  // Each certificate has one flaw: the first is in date but names another host, the second names
  // the right host but has expired. openssl ca makes the second because it takes explicit start
  // and end dates.
  std::string script =
      "cd '" + dir +
      "' && "
      "printf 'subjectAltName=DNS:other.example\\n' > other.cnf && "
      "openssl req -new -key server.key -out other.csr -subj '/CN=other.example' "
      ">/dev/null 2>&1 && "
      "openssl x509 -req -in other.csr -CA ca.pem -CAkey ca.key -CAcreateserial "
      "-out other.pem -days 2 -extfile other.cnf >/dev/null 2>&1 && "
      "mkdir -p ca-db && : > ca-db/index.txt && echo 1000 > ca-db/serial && "
      "printf '[ca]\\ndefault_ca = test\\n[test]\\ndatabase = ca-db/index.txt\\n"
      "serial = ca-db/serial\\nnew_certs_dir = ca-db\\ndefault_md = sha256\\n"
      "policy = any\\nunique_subject = no\\n[any]\\ncommonName = supplied\\n[ext]\\n"
      "subjectAltName = IP:127.0.0.1,DNS:localhost\\n' > ca.cnf && "
      "openssl ca -batch -config ca.cnf -cert ca.pem -keyfile ca.key -in server.csr "
      "-out expired.pem -startdate 20200101000000Z -enddate 20200102000000Z -extensions ext "
      ">/dev/null 2>&1";
  // The paths are set only when the whole script succeeded, so a test should check them before
  // starting a server with them.
  if (std::system(script.c_str()) == 0) {
    bad.other_host_file = dir + "/other.pem";
    bad.expired_file = dir + "/expired.pem";
  }
  return bad;
}

}  // namespace kolvarin_test
