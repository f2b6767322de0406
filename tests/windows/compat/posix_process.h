// What POSIX offers for child processes, signals, resource limits, owners
// and FIFOs, as stubs that fail: the tests that need them do not apply to
// the Windows build and are left out by name (test-windows.sh lists them),
// but their files compile, so that every other test in them runs.
#ifndef KOLVARIN_TESTS_WINDOWS_COMPAT_POSIX_PROCESS_H_
#define KOLVARIN_TESTS_WINDOWS_COMPAT_POSIX_PROCESS_H_

// clang-format off
#include <windows.h>  // before psapi.h, which needs its types
// clang-format on
#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <psapi.h>
#include <signal.h>
#include <sys/types.h>

#define SIGKILL 9
#define SIGALRM 14
#define SIGXFSZ 25

#define WIFEXITED(status) (((status)&0x7F) == 0)
#define WEXITSTATUS(status) (((status) >> 8) & 0xFF)
#define WIFSIGNALED(status) (((status)&0x7F) != 0)
#define WTERMSIG(status) ((status)&0x7F)

#define RLIMIT_FSIZE 1
#define RLIMIT_AS 9
#define RLIM_INFINITY (~0ULL)
typedef unsigned long long rlim_t;
struct rlimit {
  rlim_t rlim_cur;
  rlim_t rlim_max;
};

#define PROT_READ 1
#define PROT_WRITE 2
#define MAP_PRIVATE 2
#define MAP_ANONYMOUS 0x20
#define MAP_NORESERVE 0x4000
#define MAP_FAILED (reinterpret_cast<void*>(-1))

typedef unsigned uid_t;
typedef unsigned gid_t;
struct group {
  char* gr_name;
  gid_t gr_gid;
};

// The peak memory of the process, as POSIX's ru_maxrss (KiB).
#define RUSAGE_SELF 0
struct rusage {
  long ru_maxrss;
};
inline int getrusage(int, rusage* usage) {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return -1;
  usage->ru_maxrss = static_cast<long>(counters.PeakWorkingSetSize / 1024);
  return 0;
}

inline pid_t fork() {
  errno = ENOSYS;
  return -1;
}
inline pid_t waitpid(pid_t, int*, int) {
  errno = ECHILD;
  return -1;
}
inline int kill(pid_t, int) {
  errno = ENOSYS;
  return -1;
}
inline unsigned alarm(unsigned) { return 0; }
inline int pipe(int fds[2]) { return _pipe(fds, 65536, _O_BINARY); }
inline int getrlimit(int, rlimit*) {
  errno = ENOSYS;
  return -1;
}
inline int setrlimit(int, const rlimit*) {
  errno = ENOSYS;
  return -1;
}
inline void* mmap(void*, size_t, int, int, int, long) { return MAP_FAILED; }
inline int munmap(void*, size_t) { return -1; }
inline int mkfifo(const char*, int) {
  errno = ENOSYS;
  return -1;
}
inline int symlink(const char*, const char*) {
  errno = ENOSYS;
  return -1;
}
inline int chown(const char*, uid_t, gid_t) {
  errno = ENOSYS;
  return -1;
}
// Not the superuser: the tests that need privilege skip.
inline uid_t geteuid() { return 1000; }
inline uid_t getuid() { return 1000; }
inline gid_t getegid() { return 1000; }
inline gid_t getgid() { return 1000; }
inline int setuid(uid_t) {
  errno = EPERM;
  return -1;
}
inline int setgid(gid_t) {
  errno = EPERM;
  return -1;
}
inline int setgroups(size_t, const gid_t*) {
  errno = EPERM;
  return -1;
}
inline group* getgrgid(gid_t) { return nullptr; }
inline group* getgrnam(const char*) { return nullptr; }
inline int getgroups(int, gid_t*) { return 0; }

#endif  // KOLVARIN_TESTS_WINDOWS_COMPAT_POSIX_PROCESS_H_
