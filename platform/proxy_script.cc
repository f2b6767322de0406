#include "platform/proxy_script.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <pacparser.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <new>

#include "platform/ascii.h"
#include "platform/curl_support.h"

namespace kolvarin::platform {
namespace {

using Clock = std::chrono::steady_clock;

// The largest answer read back from a script.
constexpr std::size_t kAnswerLimit = 64 * 1024;
// Memory a script may use beyond what the process already had.
constexpr rlim_t kScriptMemory = rlim_t{256} << 20;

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

// Virtual memory of this process now, in bytes (0 when unknown).
rlim_t CurrentAddressSpace() {
  std::ifstream statm("/proc/self/statm");
  unsigned long long pages = 0;
  if (!(statm >> pages)) return 0;
  return static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}

int Quiet(const char* /*format*/, va_list /*args*/) { return 0; }

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The child: evaluates the script and writes its answer to fd.  Never
// returns.
[[noreturn]] void RunInChild(int fd, const std::string& script, const std::string& url,
                             const std::string& host, const std::string& my_ip, rlim_t memory,
                             std::chrono::milliseconds limit) {
  // The kernel ends a script that spins past its time even if the parent
  // could not, and refuses it memory beyond its share.
  rlim_t seconds = static_cast<rlim_t>(limit.count() / 1000 + 1);
  rlimit cpu{seconds, seconds};
  setrlimit(RLIMIT_CPU, &cpu);
  if (memory != 0) {
    rlimit as{memory, memory};
    setrlimit(RLIMIT_AS, &as);
  }
  rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);

  pacparser_set_error_printer(Quiet);
  if (!pacparser_init()) _exit(2);
  pacparser_setmyip(my_ip.c_str());
  if (!pacparser_parse_pac_string(script.c_str())) _exit(3);
  const char* answer = pacparser_find_proxy(url.c_str(), host.c_str());
  if (answer == nullptr) _exit(4);
  std::size_t length = std::strlen(answer);
  if (length > kAnswerLimit) length = kAnswerLimit;
  if (!WriteAll(fd, answer, length)) _exit(5);
  _exit(0);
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
    if (n <= 0) return true;  // the child is done
    if (out->size() < kAnswerLimit) out->append(buffer, static_cast<std::size_t>(n));
  }
}

// Waits for the child; true when it exited normally with status 0.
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
  rlim_t memory = CurrentAddressSpace();
  if (memory != 0) memory += kScriptMemory;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  Clock::time_point deadline = Clock::now() + limit;
  pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return std::nullopt;
  }
  if (pid == 0) {
    close(fds[0]);
    RunInChild(fds[1], script, url, host, my_ip, memory, limit);
  }
  close(fds[1]);
  std::string answer;
  bool finished = ReadUntil(fds[0], deadline, &answer);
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
