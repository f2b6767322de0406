// Files read line by line and files replaced whole, on POSIX.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

#include "platform/files.h"

namespace kolvarin::platform {
namespace {

// Links followed before a path is taken for a loop, as the kernel does.
constexpr int kMaxLinks = 40;
// Attempts at a free name for the new file.
constexpr int kMaxNameAttempts = 100;
// The name of the old file is kept in the new one's up to this length, so
// that the new name stays within the usual limit of 255 bytes.
constexpr std::size_t kMaxNameStem = 200;

int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The directory part of path ("." when it has none) and its last component.
void SplitPath(const std::string& path, std::string* directory, std::string* name) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    *directory = ".";
    *name = path;
  } else {
    *directory = slash == 0 ? "/" : path.substr(0, slash);
    *name = path.substr(slash + 1);
  }
}

// The path of the file that path leads to through symbolic links; a link to
// nothing leads to the name it holds.  False for a loop of links.
bool ResolveLinks(std::string path, std::string* out) {
  for (int hops = 0; hops <= kMaxLinks; ++hops) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      *out = std::move(path);
      return true;
    }
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 256), '\0');
    while (true) {
      ssize_t n = ::readlink(path.c_str(), &target[0], target.size());
      if (n < 0) return false;
      if (static_cast<std::size_t>(n) < target.size()) {
        target.resize(static_cast<std::size_t>(n));
        break;
      }
      target.resize(target.size() * 2);  // the link changed since lstat
    }
    if (target.empty()) return false;
    if (target[0] == '/') {
      path = std::move(target);
    } else {
      std::string directory, name;
      SplitPath(path, &directory, &name);
      path = directory + "/" + target;
    }
  }
  errno = ELOOP;
  return false;
}

// Six characters for a name no other process is likely to pick.
std::string UniqueSuffix() {
  static std::atomic<std::uint64_t> counter{0};
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::uint64_t x = static_cast<std::uint64_t>(now.tv_nsec) ^
                    (static_cast<std::uint64_t>(now.tv_sec) << 30) ^
                    (static_cast<std::uint64_t>(::getpid()) << 16) ^
                    (counter.fetch_add(1) * 0x9E3779B97F4A7C15ULL);
  // splitmix64's finaliser spreads every input bit over the result.
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  x ^= x >> 31;
  constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string suffix;
  for (int i = 0; i < 6; ++i) {
    suffix.push_back(kLetters[x % (sizeof kLetters - 1)]);
    x /= sizeof kLetters - 1;
  }
  return suffix;
}

bool SyncRetrying(int fd) {
  int rc;
  do {
    rc = ::fsync(fd);
  } while (rc != 0 && errno == EINTR);
  return rc == 0;
}

}  // namespace

bool PathExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// ---------------------------------------------------------------------------
// LineReader

LineReader::LineReader() = default;

LineReader::~LineReader() {
  if (fd_ >= 0) ::close(fd_);
}

bool LineReader::Open(const std::string& path) {
  if (fd_ >= 0) return false;
  // Without O_NONBLOCK, opening a FIFO waits for a writer.
  int fd = OpenRetrying(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  buffer_.reset(new (std::nothrow) char[kReadBufferSize]);
  if (!buffer_) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

// ---------------------------------------------------------------------------
// FileReplacement

FileReplacement::~FileReplacement() { Abandon(); }

bool FileReplacement::Open(const std::string& path) {
  if (fd_ >= 0 || !temporary_.empty() || path.empty()) return false;
  std::string target;
  if (!ResolveLinks(path, &target)) return false;
  std::string directory, name;
  SplitPath(target, &directory, &name);
  if (name.empty() || name == "." || name == "..") return false;

  struct stat old;
  bool replacing = ::stat(target.c_str(), &old) == 0;
  if (replacing) {
    // Only what could have been written in place may be replaced: not a
    // directory or a device, and not a file this process may not write.
    if (!S_ISREG(old.st_mode) || ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
      return false;
    }
  } else if (errno != ENOENT) {
    return false;
  }

  // Without an old file, the new one is created as a new file would be, so
  // that the umask or the directory's default ACL apply; otherwise it is
  // private until it has the old file's permissions.
  mode_t create_mode = replacing ? mode_t{0600} : mode_t{0666};
  std::string stem = "." + name.substr(0, kMaxNameStem) + ".";
  int fd = -1;
  std::string temporary;
  for (int attempt = 0; attempt < kMaxNameAttempts && fd < 0; ++attempt) {
    temporary = directory + "/" + stem + UniqueSuffix();
    fd = OpenRetrying(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, create_mode);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  fd_ = fd;
  temporary_ = std::move(temporary);
  target_ = std::move(target);

  if (replacing) {
    struct stat created;
    if (::fstat(fd_, &created) != 0) {
      Abandon();
      return false;
    }
    // The owner can be given only with privilege, the group only by one of
    // its members; whatever cannot be given stays the process's own.
    if (created.st_uid != old.st_uid || created.st_gid != old.st_gid) {
      bool given = ::fchown(fd_, old.st_uid, old.st_gid) == 0 ||
                   ::fchown(fd_, static_cast<uid_t>(-1), old.st_gid) == 0;
      static_cast<void>(given);
    }
    // After fchown, which clears the set-user-ID and set-group-ID bits.
    if (::fchmod(fd_, old.st_mode & 07777) != 0) {
      Abandon();
      return false;
    }
  }
  return true;
}

bool FileReplacement::Commit() {
  if (fd_ < 0 || failed_ || !Flush() || !SyncRetrying(fd_)) {
    Abandon();
    return false;
  }
  int fd = fd_;
  fd_ = -1;
  // A failed close can report a write the file system deferred.
  if (::close(fd) != 0 || ::rename(temporary_.c_str(), target_.c_str()) != 0) {
    Abandon();
    return false;
  }
  temporary_.clear();
  // The rename itself is made durable with the directory.  It has happened
  // whatever this gives, so a failure here does not undo the save.
  std::string directory, name;
  SplitPath(target_, &directory, &name);
  int dir_fd = OpenRetrying(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    SyncRetrying(dir_fd);
    ::close(dir_fd);
  }
  return true;
}

void FileReplacement::Abandon() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
  }
  buffer_.clear();
  failed_ = true;
}

bool FileReplacement::WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

long LineReader::ReadSome(int fd, char* into, std::size_t size) {
  while (true) {
    ssize_t n = ::read(fd, into, size);
    if (n >= 0 || errno != EINTR) return static_cast<long>(n);
  }
}

}  // namespace kolvarin::platform
