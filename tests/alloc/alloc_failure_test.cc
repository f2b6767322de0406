// Running out of memory anywhere in an exchange: every allocation of a route
// calculation fails in turn, and each time the call returns with the
// operation's failure code, leaving no descriptor open; a process whose
// address space is too small for a large answer gets the same.
//
// This program replaces the global allocation functions so that the n-th
// allocation of the calling thread fails; it is a test program of its own so
// that no other test runs with them.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>

#include "distance/calculations.h"
#include "distance/lists.h"
#include "frame/error.h"
#include "frame/session.h"
#include "platform/http.h"
#include "support/soap_server.h"

namespace {

// The allocations of the thread still allowed before one fails; -1: all.
thread_local long g_allowed = -1;
// Whether an allocation was refused since the thread was armed.
thread_local bool g_refused = false;

void* Allocate(std::size_t size) {
  if (g_allowed >= 0) {
    if (g_allowed == 0) {
      g_refused = true;
      throw std::bad_alloc();
    }
    --g_allowed;
  }
  void* p = std::malloc(size != 0 ? size : 1);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& nothrow) noexcept {
  return operator new(size, nothrow);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using kolvarin_test::Reply;
using kolvarin_test::SoapReply;
using kolvarin_test::SoapServer;

std::string RouteAnswer(int points) {
  std::string inner =
      "<CalcRouteResponse><CalcRouteResult>0</CalcRouteResult><Locs>"
      "<Loc><Node>N</Node><Lon>139.7</Lon><Lat>35.6</Lat><Time>1</Time><DSec>2</DSec>"
      "<Dist>3</Dist><HighwayTime>0</HighwayTime><HighwayDSec>0</HighwayDSec>"
      "<HighwayDist>0</HighwayDist><Toll_SS>0</Toll_SS><Toll_S>0</Toll_S><Toll_M>0</Toll_M>"
      "<Toll_L>0</Toll_L><Toll_LL>0</Toll_LL><Tag>t</Tag></Loc></Locs><Pnts>";
  for (int i = 0; i < points; ++i) inner += "<Pnt><Lon>139.1</Lon><Lat>35.1</Lat></Pnt>";
  inner +=
      "</Pnts><Rns/><Trds/><NWInfo><Folder>f</Folder><Note>n</Note>"
      "<IsDetailExist>true</IsDetailExist><IsTollExist>false</IsTollExist><NWID>1</NWID>"
      "<NWID_WithoutSpeed>2</NWID_WithoutSpeed></NWInfo></CalcRouteResponse>";
  return SoapReply(inner).body;
}

int OpenDescriptors() {
  int count = 0;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (readdir(dir) != nullptr) ++count;
    closedir(dir);
  }
  return count;
}

// The server runs in a process of its own, so that the descriptors of this
// one are the library's alone.
class ForkedServer {
 public:
  explicit ForkedServer(const std::string& answer) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      SoapServer server;
      Reply reply;
      reply.body = answer;
      server.SetStandingReply(reply);
      int port = server.port();
      if (write(fds[1], &port, sizeof port) != sizeof port) _exit(1);
      close(fds[1]);
      pause();  // until the test ends it
      _exit(0);
    }
    close(fds[1]);
    if (read(fds[0], &port_, sizeof port_) != sizeof port_) port_ = 0;
    close(fds[0]);
  }
  ~ForkedServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  int port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

void PointAt(int port, int locs) {
  kolvarin::SessionState& s = kolvarin::Session();
  s.distance_environ = Environ{};
  std::snprintf(s.distance_environ.WSURL, sizeof s.distance_environ.WSURL,
                "http://127.0.0.1:%d/RVWS/Service.asmx", port);
  s.timeouts = kolvarin::Timeouts{5000, 5000, 5000};
  kolvarin::distance::ClearLocs();
  for (int i = 0; i < locs; ++i) {
    Loc loc{};
    std::snprintf(loc.Node, sizeof loc.Node, "N%d", i);
    kolvarin::distance::AddLoc(&loc);
  }
}

TEST(AllocationFailure, EachAllocationOfAnExchangeFailsCleanly) {
  ForkedServer server(RouteAnswer(50));
  ASSERT_NE(server.port(), 0);
  // Every answer is then received into memory of its own, so that the
  // allocations of the receiving callback fail in turn as well.
  kolvarin::platform::ReleaseBodyStorage();
  PointAt(server.port(), 3);
  const int descriptors = OpenDescriptors();
  long failures = 0;
  for (long n = 0;; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
    ASSERT_LT(n, 100000) << "the call never succeeded";
    PointAt(server.port(), 3);
    kolvarin::Session().last_error.code = 0;
    g_refused = false;
    g_allowed = n;
    int result = kolvarin::distance::CalcRoute();
    bool refused = g_refused;
    g_allowed = -1;
    EXPECT_EQ(OpenDescriptors(), descriptors);
    EXPECT_EQ(result, 0);
    // Where the library can do without the memory it asked for (keeping a
    // freed block for later, say), the call goes on and succeeds; anywhere
    // else it fails with the operation's code.
    if (kolvarin::LastErrorCode() == 0) {
      EXPECT_EQ(kolvarin::distance::GetPntsCount(), 50);
    } else {
      EXPECT_EQ(kolvarin::LastErrorCode(), 4201);
      ++failures;
    }
    if (!refused) break;  // the whole call ran within n allocations
  }
  EXPECT_GT(failures, 10);
}

#if defined(__SANITIZE_ADDRESS__)
#define KOLVARIN_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KOLVARIN_ADDRESS_SANITIZER 1
#endif
#endif

// A process whose address space cannot hold the answer: the call fails with
// the operation's code instead of ending the process.
TEST(AllocationFailure, AnswerLargerThanTheAddressSpaceLeft) {
#ifdef KOLVARIN_ADDRESS_SANITIZER
  GTEST_SKIP() << "the address sanitizer needs an address space without a limit";
#else
  // About 84 MB of points; the process may grow by 48 MB.
  SoapServer server;
  Reply reply;
  reply.body = RouteAnswer(2000000);
  server.SetStandingReply(reply);
  PointAt(server.port(), 3);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    unsigned long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) +
                   (rlim_t{48} << 20);
    rlimit as{limit, limit};
    if (setrlimit(RLIMIT_AS, &as) != 0) _exit(90);
    kolvarin::Session().last_error.code = 0;
    int result = kolvarin::distance::CalcRoute();
    int code = kolvarin::LastErrorCode();
    _exit(result == 0 && code == 4201 ? 0 : result == 0 && code == 0 ? 91 : 92);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "the call ended the process (signal "
                                 << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << ")";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "91: the call succeeded; 92: another result or code";
#endif
}

}  // namespace
