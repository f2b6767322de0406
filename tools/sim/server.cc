#include "sim/server.h"

#include <dirent.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>

#include "sim/operations.h"
#include "sim/soap.h"

namespace kolvarin::sim {

// The HTTP library's server, kept out of the header.
class Server::Http : public httplib::Server {};

namespace {

constexpr char kXml[] = "text/xml; charset=utf-8";

// True for a Host header the answers may name: a host name or address and
// perhaps a port, nothing else.
bool PlainHost(std::string_view host) {
  if (host.empty() || host.size() > 255) return false;
  for (char c : host) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
    if (!ok) return false;
  }
  return true;
}

int PortOf(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) {
    return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  }
  if (address.ss_family == AF_INET6) {
    return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  }
  return -1;
}

// Shuts the connection of a request down, so that the caller gets no answer
// at all: the HTTP library hands its handlers no socket, so the socket is
// found among the process's descriptors by the request's two ports.
bool CloseConnection(const httplib::Request& request) {
  if (request.local_port <= 0 || request.remote_port <= 0) return false;
  DIR* directory = opendir("/proc/self/fd");
  if (directory == nullptr) return false;
  bool closed = false;
  while (dirent* entry = readdir(directory)) {
    char* end = nullptr;
    long fd = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || fd == dirfd(directory)) continue;
    sockaddr_storage local{}, peer{};
    socklen_t local_size = sizeof local, peer_size = sizeof peer;
    int s = static_cast<int>(fd);
    if (getsockname(s, reinterpret_cast<sockaddr*>(&local), &local_size) != 0 ||
        getpeername(s, reinterpret_cast<sockaddr*>(&peer), &peer_size) != 0) {
      continue;
    }
    if (PortOf(local) == request.local_port && PortOf(peer) == request.remote_port) {
      closed = shutdown(s, SHUT_RDWR) == 0;
      break;
    }
  }
  closedir(directory);
  return closed;
}

std::string HelpPage() {
  std::string page =
      "kolvarin-sim: a simulator of the administration, distance and geocoding services.\n"
      "POST SOAP 1.1 requests to any path of this address. Operations:\n";
  for (const Operation& op : Operations()) {
    page += "  ";
    page += ServiceNamespace(op.service);
    page += "/";
    page += op.name;
    page += "\n";
  }
  return page;
}

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

}  // namespace

Server::Server(Simulator& simulator, int threads, Log log)
    : simulator_(simulator), log_(std::move(log)), http_(std::make_unique<Http>()) {
  Http& h = *http_;
  if (threads > 0) {
    h.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
  }
  // One listener per port: the address may be reused, the port not shared.
  h.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  // Small answers go out at once, not after the caller's delayed
  // acknowledgement.
  h.set_tcp_nodelay(true);
  h.set_payload_max_length(simulator.options().max_request_bytes);
  h.set_keep_alive_max_count(std::size_t{1} << 30);
  h.set_keep_alive_timeout(2);
  h.set_read_timeout(10, 0);
  h.set_write_timeout(10, 0);

  h.Post(".*", [this](const httplib::Request& request, httplib::Response& response) {
    auto start = std::chrono::steady_clock::now();
    std::string host = request.get_header_value("Host");
    std::string base =
        "http://" + (PlainHost(host) ? host : "127.0.0.1:" + std::to_string(port_)) + "/";
    Exchange exchange =
        simulator_.Answer(request.body, request.get_header_value("SOAPAction"), base);
    if (exchange.delay_ms > 0) Delay(exchange.delay_ms);
    if (exchange.close) {
      if (CloseConnection(request)) {
        Write(exchange.operation, request.body.size(), exchange.result, MillisecondsSince(start));
        return;
      }
      exchange.status = 500;
      exchange.body = FaultText({"Server", "the connection could not be closed (--close)"});
      exchange.result = "fault";
    }
    response.status = exchange.status;
    response.body = std::move(exchange.body);
    response.set_header("Content-Type", kXml);
    Write(exchange.operation, request.body.size(), exchange.result, MillisecondsSince(start));
  });

  h.Get(".*", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(HelpPage(), "text/plain; charset=utf-8");
  });

  // Whatever the HTTP library refuses itself (a body beyond the bound, a
  // request it cannot read, another method) is answered as a SOAP fault too.
  httplib::Server::HandlerWithResponse refused = [this](const httplib::Request& request,
                                                        httplib::Response& response) {
    if (!response.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    std::string text =
        "the HTTP request was refused with status " + std::to_string(response.status);
    if (response.status == 413) {
      text = "the request is larger than " +
             std::to_string(simulator_.options().max_request_bytes) + " bytes";
    }
    Write("-", request.body.size(), "fault " + std::to_string(response.status), 0);
    response.status = 500;
    response.set_content(FaultText({"Client", text}), kXml);
    return httplib::Server::HandlerResponse::Handled;
  };
  h.set_error_handler(refused);

  h.set_exception_handler(
      [](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
        response.status = 500;
        response.set_content(FaultText({"Server", "the simulator failed"}), kXml);
      });
}

Server::~Server() = default;

int Server::Bind(int port) {
  if (port == 0) {
    port_ = http_->bind_to_any_port("127.0.0.1");
  } else {
    port_ = http_->bind_to_port("127.0.0.1", port) ? port : -1;
  }
  return port_;
}

void Server::Run() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_ || port_ <= 0) return;
    serving_ = true;
  }
  http_->listen_after_bind();
  serving_ = false;
}

void Server::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  stopped_.notify_all();
  // Run may not have begun to listen yet; stopping before it has would be
  // lost.
  while (serving_ && !http_->is_running()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  http_->stop();
}

std::string Server::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

void Server::Delay(int ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  stopped_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_; });
}

void Server::Write(std::string_view operation, std::size_t size, std::string_view result,
                   double ms) {
  if (!log_) return;
  char line[512];
  std::snprintf(line, sizeof line, "%.*s %zu bytes result %.*s %.1f ms",
                static_cast<int>(operation.size()), operation.data(), size,
                static_cast<int>(result.size()), result.data(), ms);
  log_(line);
}

}  // namespace kolvarin::sim
