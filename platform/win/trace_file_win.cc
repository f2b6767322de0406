// Where the built-in trace writes, on Windows.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "platform/trace_file.h"
#include "platform/win/win_support.h"

namespace kolvarin::platform {
namespace {

constexpr int kStandardError = 2;

}  // namespace

int OpenTraceOutput(const std::string& destination) {
  if (destination == "stderr") return kStandardError;
  if (destination.empty()) return -1;
  // A symbolic link is opened as itself, and then refused below.  The
  // handle is not inherited; a new file is the user's (the directory's
  // default access rights).
  HANDLE handle = CreateFileW(win::Wide(destination).c_str(), FILE_APPEND_DATA,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return -1;
  BY_HANDLE_FILE_INFORMATION info{};
  DWORD type = GetFileType(handle);
  bool file = type == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info) &&
              !(info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY));
  // A regular file or a console is taken; a pipe is refused.
  if (!file && type != FILE_TYPE_CHAR) {
    CloseHandle(handle);
    return -1;
  }
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_APPEND | _O_BINARY);
  if (fd < 0) CloseHandle(handle);
  return fd;
}

void WriteTraceOutput(int output, std::string_view text) {
  if (output < 0) return;
  while (!text.empty()) {
    unsigned piece = text.size() > (1u << 30) ? (1u << 30) : static_cast<unsigned>(text.size());
    int n = _write(output, text.data(), piece);
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

void CloseTraceOutput(int output) {
  if (output > kStandardError) _close(output);
}

std::string TraceClock() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u", now.wYear, now.wMonth,
                now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
  return text;
}

}  // namespace kolvarin::platform
