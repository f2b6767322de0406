#include "platform/proxy_script.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/ascii.h"
#include "platform/curl_support.h"
#include "platform/settings_file.h"

namespace kolvarin::platform {
namespace {

using Clock = std::chrono::steady_clock;

// Where the runner of scripts lives, beside the library.
constexpr char kRunner[] = "kolvarin/kolvarin-proxy-script";

// ---------------------------------------------------------------------------
// Fetching.

struct Download {
  std::string* text;
  bool too_large = false;
};

size_t OnScriptData(char* data, size_t size, size_t count, void* user) {
  auto* download = static_cast<Download*>(user);
  size_t bytes = size * count;
  if (download->text->size() + bytes > kScriptSizeLimit) {
    download->too_large = true;
    return 0;  // abort
  }
  // Nothing may throw through libcurl's C frames: a lack of memory ends the
  // fetch, which then gives no script.
  try {
    download->text->append(data, bytes);
  } catch (const std::bad_alloc&) {
    download->too_large = true;
    return 0;  // abort
  }
  return bytes;
}

// ---------------------------------------------------------------------------
// Running.

// The address myIpAddress() gives: the first IPv4 address of an interface
// that is up and not the loopback, else the loopback.  Found without any
// name lookup.
std::string MyIpAddress() {
  std::string found = "127.0.0.1";
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return found;
  for (ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
    if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET) continue;
    if (!(a->ifa_flags & IFF_UP) || (a->ifa_flags & IFF_LOOPBACK)) continue;
    char text[INET_ADDRSTRLEN];
    const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
    if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) != nullptr) {
      found = text;
      break;
    }
  }
  freeifaddrs(list);
  return found;
}

// Writes all of data to the runner, as long as the deadline allows.
bool SendUntil(int fd, Clock::time_point deadline, const std::string& data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLOUT, 0};
    int ready = poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    // MSG_NOSIGNAL: a runner that died must not end the caller's process.
    ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return shutdown(fd, SHUT_WR) == 0;
}

// Starts the runner with fd as its standard input and output, in an empty
// environment; 0 when it cannot be started.
pid_t StartRunner(int fd, const std::string& url, const std::string& host, const std::string& my_ip,
                  std::chrono::milliseconds limit) {
  std::string directory = ModuleDirectory();
  if (directory.empty()) return 0;  // never a runner found relative to the working directory
  std::string path = directory + kRunner;
  std::string seconds = std::to_string(limit.count() / 1000 + 1);
  char* argv[] = {const_cast<char*>(path.c_str()),    const_cast<char*>(url.c_str()),
                  const_cast<char*>(host.c_str()),    const_cast<char*>(my_ip.c_str()),
                  const_cast<char*>(seconds.c_str()), nullptr};
  char* envp[] = {nullptr};
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return 0;
  pid_t pid = 0;
  if (posix_spawn_file_actions_adddup2(&actions, fd, STDIN_FILENO) == 0 &&
      posix_spawn_file_actions_adddup2(&actions, fd, STDOUT_FILENO) == 0 &&
      posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0) == 0 &&
      posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp) != 0) {
    pid = 0;
  }
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Reads fd until its end or the deadline; false at the deadline.
bool ReadUntil(int fd, Clock::time_point deadline, std::string* out) {
  char buffer[4096];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    int ready = poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return true;  // the runner is done
    if (out->size() < kScriptAnswerLimit) out->append(buffer, static_cast<std::size_t>(n));
  }
}

// Waits for the runner; true when it exited normally with status 0.
bool Reap(pid_t pid) {
  int status = 0;
  pid_t done;
  do {
    done = waitpid(pid, &status, 0);
  } while (done < 0 && errno == EINTR);
  if (done < 0) return errno == ECHILD;  // reaped already: SIGCHLD is ignored
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool IsHostCharacter(char c) { return ascii::IsAlnum(c) || c == '.' || c == '-' || c == '_'; }

// "host:port", "host" (port 80), "[v6]:port" as "host:port"; nullopt for
// anything else, so that an answer can never pick a scheme, credentials or a
// path for the proxy.
std::optional<std::string> ProxyAddress(std::string_view text) {
  std::string_view host;
  std::string_view port;
  if (!text.empty() && text.front() == '[') {
    std::size_t close = text.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = text.substr(0, close + 1);
    for (char c : host.substr(1, host.size() - 2)) {
      if (!ascii::IsXDigit(c) && c != ':' && c != '.') {
        return std::nullopt;
      }
    }
    if (host.size() == 2) return std::nullopt;
    std::string_view rest = text.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return std::nullopt;
      port = rest.substr(1);
      if (port.empty()) return std::nullopt;
    }
  } else {
    std::size_t colon = text.find(':');
    host = text.substr(0, colon);
    if (colon != std::string_view::npos) {
      port = text.substr(colon + 1);
      if (port.empty()) return std::nullopt;
    }
    if (host.empty()) return std::nullopt;
    for (char c : host) {
      if (!IsHostCharacter(c)) return std::nullopt;
    }
  }
  long number = 80;
  if (!port.empty()) {
    if (port.size() > 5) return std::nullopt;
    number = 0;
    for (char c : port) {
      if (!ascii::IsDigit(c)) return std::nullopt;
      number = number * 10 + (c - '0');
    }
    if (number < 1 || number > 65535) return std::nullopt;
  }
  return std::string(host) + ":" + std::to_string(number);
}

}  // namespace

bool FetchProxyScript(const std::string& url, std::string* script) {
  script->clear();
  CurlPtr<CURL> curl(curl_easy_init());
  if (!curl) return false;
  CURL* c = curl.get();
  Download download{script};
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https,file");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(c, CURLOPT_PROXY, "");  // never the environment's proxy
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(kScriptFetchLimit.count()));
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kScriptSizeLimit));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnScriptData);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &download);
  VerifyTlsPeer(c);
  CURLcode code = curl_easy_perform(c);
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  // A file gives no status; an HTTP answer must be a success.
  bool ok =
      code == CURLE_OK && !download.too_large && (status == 0 || (status >= 200 && status <= 299));
  if (!ok) script->clear();
  return ok;
}

std::optional<std::string> RunProxyScript(const std::string& script, const std::string& url,
                                          const std::string& host,
                                          std::chrono::milliseconds limit) {
  std::string my_ip = MyIpAddress();
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return std::nullopt;
  Clock::time_point deadline = Clock::now() + limit;
  pid_t pid = StartRunner(fds[1], url, host, my_ip, limit);
  close(fds[1]);
  if (pid == 0) {
    close(fds[0]);
    return std::nullopt;
  }
  std::string answer;
  bool finished = SendUntil(fds[0], deadline, script) && ReadUntil(fds[0], deadline, &answer);
  close(fds[0]);
  if (!finished) kill(pid, SIGKILL);
  bool exited_cleanly = Reap(pid);
  if (!finished || !exited_cleanly) return std::nullopt;
  return answer;
}

std::optional<std::string> ProxyFromScriptAnswer(std::string_view answer) {
  while (!answer.empty()) {
    std::size_t end = answer.find(';');
    std::string_view entry = ascii::Trim(answer.substr(0, end));
    answer.remove_prefix(end == std::string_view::npos ? answer.size() : end + 1);
    std::size_t space = entry.find_first_of(" \t");
    std::string_view keyword = entry.substr(0, space);
    std::string_view rest =
        space == std::string_view::npos ? std::string_view() : ascii::Trim(entry.substr(space));
    if (ascii::EqualsIgnoringCase(keyword, "DIRECT") && rest.empty()) return std::string();
    if (ascii::EqualsIgnoringCase(keyword, "PROXY")) {
      if (std::optional<std::string> address = ProxyAddress(rest)) return address;
    }
    // Any other entry (SOCKS, an unusable address, garbage) is passed over.
  }
  return std::nullopt;
}

std::optional<std::string> AskProxyScript(const std::string& script_url, const std::string& url,
                                          const std::string& host) {
  std::string script;
  if (!FetchProxyScript(script_url, &script)) return std::nullopt;
  std::optional<std::string> answer = RunProxyScript(script, url, host);
  if (!answer) return std::nullopt;
  return ProxyFromScriptAnswer(*answer);
}

}  // namespace kolvarin::platform
