// The POSIX functions the shared test support uses, in their Windows forms:
// included first in every C++ source of the Windows test build (-include),
// so that tests/support and the tests compile unchanged.  Sockets are
// Winsock's, started by the suite's entry (suite_entry.cc); a socket
// descriptor is kept in an int, as the support code keeps it.
#ifndef KOLVARIN_TESTS_WINDOWS_COMPAT_POSIX_COMPAT_H_
#define KOLVARIN_TESTS_WINDOWS_COMPAT_POSIX_COMPAT_H_

// Winsock's struct pollfd holds a SOCKET; the support code fills one from
// an int.  Winsock's own goes under another name, and a POSIX one stands in.
// clang-format off
#define pollfd kolvarin_winsock_pollfd
#include <winsock2.h>
#include <ws2tcpip.h>
#undef pollfd
#include <windows.h>
// winnls.h's GetGeoInfo would rename the library's own function of that name.
#undef GetGeoInfo
// clang-format on
#include <io.h>
#include <stdlib.h>
#include <string.h>

#include <cstddef>
#include <mutex>

#include "posix_process.h"

struct pollfd {
  int fd;
  short events;
  short revents;
};

#define MSG_NOSIGNAL 0
// Winsock's sockets are not inherited by the programs a test starts.
#define SOCK_CLOEXEC 0
#define SHUT_RDWR SD_BOTH
#define SIGPIPE 13

namespace kolvarin_test::compat {

inline void StartSockets() {
  static std::once_flag once;
  std::call_once(once, [] {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  });
}

inline bool IsSocket(int fd) {
  int type = 0;
  int length = sizeof type;
  return getsockopt(static_cast<SOCKET>(fd), SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type),
                    &length) == 0;
}

}  // namespace kolvarin_test::compat

inline int poll(pollfd* fds, unsigned long count, int timeout_ms) {
  kolvarin_test::compat::StartSockets();
  WSAPOLLFD polled[16];
  if (count > 16) return -1;
  for (unsigned long i = 0; i < count; ++i) {
    polled[i].fd = static_cast<SOCKET>(fds[i].fd);
    polled[i].events = fds[i].events;
    polled[i].revents = 0;
  }
  int n = WSAPoll(polled, count, timeout_ms);
  for (unsigned long i = 0; i < count; ++i) fds[i].revents = polled[i].revents;
  return n;
}

inline int accept4(int fd, sockaddr* address, socklen_t* size, int /*flags*/) {
  return static_cast<int>(accept(static_cast<SOCKET>(fd), address, size));
}

inline int setsockopt(int fd, int level, int name, const void* value, std::size_t length) {
  return ::setsockopt(static_cast<SOCKET>(fd), level, name, static_cast<const char*>(value),
                      static_cast<int>(length));
}

// A socket is read with recv; a file with the C runtime's read.
inline long read(int fd, char* buffer, std::size_t size) {
  if (kolvarin_test::compat::IsSocket(fd)) {
    return recv(static_cast<SOCKET>(fd), buffer, static_cast<int>(size), 0);
  }
  return _read(fd, buffer, static_cast<unsigned>(size));
}

inline int setenv(const char* name, const char* value, int overwrite) {
  if (!overwrite && getenv(name) != nullptr) return 0;
  // The C runtime removes a variable set to the empty text: keep it set.
  return _putenv_s(name, *value != '\0' ? value : " ") == 0 ? 0 : -1;
}

inline int unsetenv(const char* name) { return _putenv_s(name, "") == 0 ? 0 : -1; }

// A new directory from a template ending in XXXXXX.
inline char* mkdtemp(char* name) {
  std::size_t n = strlen(name);
  if (n < 6 || strcmp(name + n - 6, "XXXXXX") != 0) return nullptr;
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  unsigned long long x =
      GetTickCount64() ^ (static_cast<unsigned long long>(GetCurrentProcessId()) << 20);
  for (int attempt = 0; attempt < 100; ++attempt) {
    for (int i = 0; i < 6; ++i) {
      x = x * 6364136223846793005ULL + 1442695040888963407ULL;
      name[n - 6 + i] = kLetters[(x >> 33) % (sizeof kLetters - 1)];
    }
    if (CreateDirectoryA(name, nullptr)) return name;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return nullptr;
  }
  return nullptr;
}

namespace kolvarin_test {

// A socket is closed with closesocket; a file with the C runtime's close.
inline int close(int fd) {
  if (compat::IsSocket(fd)) return closesocket(static_cast<SOCKET>(fd));
  return _close(fd);
}

// There is no SIGPIPE on Windows: a peer that hung up fails the send.
inline void (*signal(int number, void (*handler)(int)))(int) {
  if (number == SIGPIPE) return handler;
  return ::signal(number, handler);
}

}  // namespace kolvarin_test

#endif  // KOLVARIN_TESTS_WINDOWS_COMPAT_POSIX_COMPAT_H_
