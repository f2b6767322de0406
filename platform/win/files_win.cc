// Files read line by line and files replaced whole, on Windows.  Paths come
// as UTF-8 and go to the system's wide-character functions.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>

#include "platform/files.h"
#include "platform/win/win_support.h"

namespace kolvarin::platform {
namespace {

// Attempts at a free name for the new file.
constexpr int kMaxNameAttempts = 100;
// The name of the old file is kept in the new one's up to this length.
constexpr std::size_t kMaxNameStem = 200;

// The directory part of path ("." when it has none) and its last component.
void SplitPath(const std::wstring& path, std::wstring* directory, std::wstring* name) {
  std::size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) {
    *directory = L".";
    *name = path;
  } else {
    *directory = path.substr(0, slash + 1);
    *name = path.substr(slash + 1);
  }
}

// A descriptor of the C runtime over a handle, which it then owns.
int Descriptor(HANDLE handle, int flags) {
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags);
  if (fd < 0) CloseHandle(handle);
  return fd;
}

// The path of the file that path leads to through symbolic links and
// junctions; path itself when it names nothing yet.
std::wstring ResolveLinks(const std::wstring& path) {
  win::Handle handle(CreateFileW(path.c_str(), 0,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (handle.get() == INVALID_HANDLE_VALUE) return path;
  std::wstring final_path(MAX_PATH, L'\0');
  while (true) {
    DWORD n = GetFinalPathNameByHandleW(handle.get(), final_path.data(),
                                        static_cast<DWORD>(final_path.size()), VOLUME_NAME_DOS);
    if (n == 0) return path;
    if (n < final_path.size()) {
      final_path.resize(n);
      return final_path;
    }
    final_path.resize(n + 1);
  }
}

// Six characters for a name no other process is likely to pick.
std::wstring UniqueSuffix() {
  static std::atomic<std::uint64_t> counter{0};
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  std::uint64_t x = static_cast<std::uint64_t>(now.QuadPart) ^
                    (static_cast<std::uint64_t>(GetCurrentProcessId()) << 32) ^
                    (counter.fetch_add(1) * 0x9E3779B97F4A7C15ULL);
  // splitmix64's finaliser spreads every input bit over the result.
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  x ^= x >> 31;
  constexpr wchar_t kLetters[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
  std::wstring suffix;
  for (int i = 0; i < 6; ++i) {
    suffix.push_back(kLetters[x % (sizeof kLetters / sizeof kLetters[0] - 1)]);
    x /= sizeof kLetters / sizeof kLetters[0] - 1;
  }
  return suffix;
}

}  // namespace

bool PathExists(const std::string& path) {
  return GetFileAttributesW(win::Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// ---------------------------------------------------------------------------
// LineReader

LineReader::LineReader() = default;

LineReader::~LineReader() {
  if (fd_ >= 0) _close(fd_);
}

bool LineReader::Open(const std::string& path) {
  if (fd_ >= 0) return false;
  // A directory does not open without backup semantics; a pipe, a console
  // or another device opens but is refused below, before anything waits
  // on it.
  HANDLE handle = CreateFileW(win::Wide(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    return false;
  }
  buffer_.reset(new (std::nothrow) char[kReadBufferSize]);
  if (!buffer_) {
    CloseHandle(handle);
    return false;
  }
  int fd = Descriptor(handle, _O_RDONLY | _O_BINARY);
  if (fd < 0) return false;
  fd_ = fd;
  return true;
}

// ---------------------------------------------------------------------------
// FileReplacement

FileReplacement::~FileReplacement() { Abandon(); }

bool FileReplacement::Open(const std::string& path) {
  if (fd_ >= 0 || !temporary_.empty() || path.empty()) return false;
  std::wstring target = ResolveLinks(win::Wide(path));
  std::wstring directory, name;
  SplitPath(target, &directory, &name);
  if (name.empty() || name == L"." || name == L"..") return false;

  DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    // Only what could have been written in place may be replaced: not a
    // directory or a device, and not a file this process may not write.
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_READONLY)) {
      return false;
    }
    win::Handle old(CreateFileW(target.c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (old.get() == INVALID_HANDLE_VALUE || GetFileType(old.get()) != FILE_TYPE_DISK) {
      return false;
    }
  } else {
    DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) return false;
  }

  // Other processes may read the new file while it is written, not write it.
  std::wstring stem = L"." + name.substr(0, kMaxNameStem) + L".";
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::wstring temporary;
  for (int attempt = 0; attempt < kMaxNameAttempts && handle == INVALID_HANDLE_VALUE; ++attempt) {
    temporary = directory + stem + UniqueSuffix();
    handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) return false;
  }
  if (handle == INVALID_HANDLE_VALUE) return false;
  int fd = Descriptor(handle, _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    DeleteFileW(temporary.c_str());
    return false;
  }
  fd_ = fd;
  temporary_ = win::Utf8(temporary);
  target_ = win::Utf8(target);
  return true;
}

bool FileReplacement::Commit() {
  if (fd_ < 0 || failed_ || !Flush() || _commit(fd_) != 0) {
    Abandon();
    return false;
  }
  int fd = fd_;
  fd_ = -1;
  if (_close(fd) != 0) {
    Abandon();
    return false;
  }
  std::wstring temporary = win::Wide(temporary_);
  std::wstring target = win::Wide(target_);
  // Replacing keeps the old file's attributes and access rights; a file
  // that did not exist is the new one, renamed.
  bool done = false;
  DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))) {
    // What the path names became something else than a file meanwhile.
    Abandon();
    return false;
  }
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    done = ReplaceFileW(target.c_str(), temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                        nullptr, nullptr) != FALSE;
  }
  if (!done) {
    done = MoveFileExW(temporary.c_str(), target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
  }
  if (!done) {
    Abandon();
    return false;
  }
  temporary_.clear();
  return true;
}

void FileReplacement::Abandon() {
  if (fd_ >= 0) {
    _close(fd_);
    fd_ = -1;
  }
  if (!temporary_.empty()) {
    DeleteFileW(win::Wide(temporary_).c_str());
    temporary_.clear();
  }
  buffer_.clear();
  failed_ = true;
}

bool FileReplacement::WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    unsigned piece = size > (1u << 30) ? (1u << 30) : static_cast<unsigned>(size);
    int n = _write(fd, data, piece);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

long LineReader::ReadSome(int fd, char* into, std::size_t size) {
  return _read(fd, into, static_cast<unsigned>(size));
}

}  // namespace kolvarin::platform
