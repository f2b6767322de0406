// Files read line by line and files replaced whole.
//
// Paths are UTF-8 file system paths.
#ifndef KOLVARIN_PLATFORM_FILES_H_
#define KOLVARIN_PLATFORM_FILES_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace kolvarin::platform {

// True when path names something (a file, a directory, a device...);
// symbolic links are followed.
bool PathExists(const std::string& path);

// A regular file read one line at a time.  Only the current line and a
// buffer of fixed size are held, whatever the size of the file.
class LineReader {
 public:
  LineReader();
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Opens path for reading.  False when it cannot be opened or is not a
  // regular file; it never waits (a FIFO without a writer, a device, a
  // directory are refused at once).
  bool Open(const std::string& path);

  // Reads the next line into *line, without the LF that ends it; the last
  // line of a file needs no LF.  False at the end of the file, and when
  // reading fails (failed() then tells so).
  bool ReadLine(std::string* line);

  // True once reading failed, or a line did not fit in memory.
  bool failed() const { return failed_; }

 private:
  static constexpr std::size_t kReadBufferSize = 64 * 1024;

  // Reads up to size bytes of fd into `into`, each system its own way: how
  // many it read, 0 at the end of the file, -1 when reading fails.
  static long ReadSome(int fd, char* into, std::size_t size);

  int fd_ = -1;
  std::unique_ptr<char[]> buffer_;
  std::size_t begin_ = 0;  // the unread bytes of buffer_ are [begin_, end_)
  std::size_t end_ = 0;
  bool at_end_ = false;
  bool failed_ = false;
};

// A file replaced whole, so that a reader sees the old contents or the new
// ones and never a part of them.  The bytes go to a new file beside the one
// they replace; Commit makes them durable and renames the new file over the
// old.  Until then the old file is untouched, and a replacement destroyed
// without a successful Commit removes its new file.
//
// When path is a symbolic link, the file it leads to (through any chain of
// links) is replaced and the link stays.  The new file takes the permission
// bits and, where the process may give them, the owner and group of the old
// one; a file that did not exist gets what creating it would give (0666
// less the umask, or the directory's default ACL).
class FileReplacement {
 public:
  FileReplacement() = default;
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Creates the new file.  False when the file cannot be written: what the
  // path names exists and is not a regular file, or may not be written by
  // this process, or its directory does not let a file be created.
  bool Open(const std::string& path);

  // Appends bytes; false once a write has failed (the replacement is then
  // lost, and Commit fails).
  bool Write(std::string_view bytes);

  // Writes what is buffered, flushes the new file to its device and renames
  // it over the old one.  False, with the old file untouched and the new one
  // removed, when any of it fails.
  bool Commit();

 private:
  // Bytes gathered before a write to the new file.
  static constexpr std::size_t kWriteBufferSize = 64 * 1024;

  bool Flush();
  void Abandon();
  // Writes all of data to fd, each system its own way; false when a write
  // fails.
  static bool WriteAll(int fd, const char* data, std::size_t size);

  int fd_ = -1;
  std::string target_;     // the file replaced, symbolic links resolved
  std::string temporary_;  // the new file, until it is renamed or removed
  std::string buffer_;
  bool failed_ = false;
};

}  // namespace kolvarin::platform

#endif  // KOLVARIN_PLATFORM_FILES_H_
