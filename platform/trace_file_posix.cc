/*
 * Opens, writes and closes the trace's output through a plain descriptor, and formats the local
 * time. Text goes straight to write() with no buffer in between. A failed open gives -1, which the
 * write and close functions ignore, so the result can be passed on unchecked.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "platform/trace_file.h"

namespace kolvarin::platform {

int OpenTraceOutput(const std::string& destination) {
  if (destination == "stderr") return STDERR_FILENO;
  if (destination.empty()) return -1;
  int fd =
      open(destination.c_str(),
           O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600);
  if (fd < 0) return -1;
  struct stat info {};
  // Checked on the descriptor, not the path, so the answer concerns the very file that was opened.
  if (fstat(fd, &info) != 0 || !(S_ISREG(info.st_mode) || S_ISCHR(info.st_mode))) {
    close(fd);
    return -1;
  }
  // Opened without waiting; written as usual.
  int flags = fcntl(fd, F_GETFL);
  if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

void WriteTraceOutput(int output, std::string_view text) {
  if (output < 0) return;
  while (!text.empty()) {
    ssize_t n = write(output, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    // write() may take only part of the text; the rest goes round again.
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

void CloseTraceOutput(int output) {
  if (output > STDERR_FILENO) close(output);
}

std::string TraceClock() {
  using namespace std::chrono;
  system_clock::time_point now = system_clock::now();
  std::time_t seconds = system_clock::to_time_t(now);
  // Taken from the same instant as the seconds, so the two agree: 1738326896789 ms gives 789.
  long long millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[32];
  std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  std::snprintf(text + n, sizeof text - n, ".%03lld", millis);
  return text;
}

}  // namespace kolvarin::platform
