// kolvarin-proxy-script: runs one proxy auto-configuration script for the
// library, in a process of its own.
//
//   kolvarin-proxy-script URL HOST MY-IP SECONDS
//
// Reads the script from standard input up to its end, calls
// FindProxyForURL(URL, HOST) with myIpAddress() giving MY-IP, and writes what
// it returned to standard output.  Exits 0 when it answered, non-zero
// otherwise.  The kernel ends it after SECONDS of processor time, and it may
// use at most a fixed amount of memory beyond what it needed to start.
//
// The library starts it with a fresh program image rather than a bare fork:
// a child forked from a process with threads may only call what is safe in a
// signal handler, and a script evaluator allocates.
#include <pacparser.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/proxy_script.h"

namespace {

// Memory a script may use beyond what the runner had when it started.
constexpr rlim_t kScriptMemory = rlim_t{256} << 20;

enum Exit { kAnswered = 0, kUsage, kNoScript, kNoEvaluator, kBadScript, kNoAnswer, kNoOutput };

int Quiet(const char* /*format*/, va_list /*args*/) { return 0; }

// Virtual memory of this process now, in bytes (0 when unknown).
rlim_t CurrentAddressSpace() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  unsigned long long pages = 0;
  if (std::fscanf(statm, "%llu", &pages) != 1) pages = 0;
  std::fclose(statm);
  return static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}

void Limit(rlim_t cpu_seconds) {
  rlimit cpu{cpu_seconds, cpu_seconds};
  setrlimit(RLIMIT_CPU, &cpu);
  if (rlim_t now = CurrentAddressSpace(); now != 0) {
    rlimit as{now + kScriptMemory, now + kScriptMemory};
    setrlimit(RLIMIT_AS, &as);
  }
  rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
}

// The script from standard input; false when it cannot be read or is larger
// than the library fetches.
bool ReadScript(std::string* script) {
  char buffer[65536];
  for (;;) {
    ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    script->append(buffer, static_cast<std::size_t>(n));
    if (script->size() > kolvarin::platform::kScriptSizeLimit) return false;
  }
}

bool WriteAll(const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = write(STDOUT_FILENO, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

int Run(int argc, char** argv) {
  // Nothing of the caller's but the two ends it was given.
  close_range(3, ~0U, 0);
  if (argc != 5) return kUsage;
  const char* url = argv[1];
  const char* host = argv[2];
  const char* my_ip = argv[3];
  char* end = nullptr;
  unsigned long seconds = std::strtoul(argv[4], &end, 10);
  if (end == argv[4] || *end != '\0' || seconds == 0) return kUsage;
  Limit(static_cast<rlim_t>(seconds));

  std::string script;
  if (!ReadScript(&script)) return kNoScript;
  pacparser_set_error_printer(Quiet);
  if (!pacparser_init()) return kNoEvaluator;
  pacparser_setmyip(my_ip);
  if (!pacparser_parse_pac_string(script.c_str())) return kBadScript;
  const char* answer = pacparser_find_proxy(url, host);
  if (answer == nullptr) return kNoAnswer;
  std::size_t length = std::strlen(answer);
  if (length > kolvarin::platform::kScriptAnswerLimit) {
    length = kolvarin::platform::kScriptAnswerLimit;
  }
  if (!WriteAll(answer, length)) return kNoOutput;
  return kAnswered;
}

}  // namespace

// The evaluator keeps what it allocated until the process ends, which is
// right away, without the exit handlers that would walk it.
int main(int argc, char** argv) { std::_Exit(Run(argc, argv)); }
