// What reading lines and replacing files do the same way on every system:
// bytes are read and written in large pieces.
#include "platform/files.h"

#include <cstring>
#include <new>
#include <string_view>

namespace kolvarin::platform {

// A line may span several buffers: each pass appends what is there up to an LF, and refills only
// once the buffer is used up.
bool LineReader::ReadLine(std::string* line) {
  line->clear();
  if (fd_ < 0 || failed_) return false;
  bool took_bytes = false;
  try {
    while (true) {
      if (begin_ < end_) {
        const char* start = buffer_.get() + begin_;
        std::size_t available = end_ - begin_;
        const void* lf = std::memchr(start, '\n', available);
        if (lf != nullptr) {
          std::size_t length = static_cast<std::size_t>(static_cast<const char*>(lf) - start);
          line->append(start, length);
          begin_ += length + 1;
          return true;
        }
        line->append(start, available);
        begin_ = end_;
        took_bytes = true;
      }
      // Tells a last line without LF from the end of the file: "a\nb" gives "a", "b", then false,
      // while "a\n" gives "a", then false.
      if (at_end_) return took_bytes;
      long n = ReadSome(fd_, buffer_.get(), kReadBufferSize);
      if (n < 0) {
        failed_ = true;
        return false;
      }
      begin_ = 0;
      end_ = static_cast<std::size_t>(n);
      if (n == 0) at_end_ = true;
    }
  } catch (const std::bad_alloc&) {
    line->clear();
    // clear alone would keep the memory that the oversized line had taken.
    line->shrink_to_fit();
    failed_ = true;
    return false;
  }
}

bool FileReplacement::Write(std::string_view bytes) {
  if (fd_ < 0 || failed_) return false;
  if (buffer_.size() + bytes.size() > kWriteBufferSize) {
    // What is buffered goes out first, so that the file keeps the order of the calls. With 60000
    // bytes held, 10000 more exceed 65536: the 60000 are written and the 10000 buffered.
    if (!Flush()) return false;
    if (bytes.size() >= kWriteBufferSize) {
      failed_ = !WriteAll(fd_, bytes.data(), bytes.size());
      return !failed_;
    }
  }
  try {
    buffer_.append(bytes);
  } catch (const std::bad_alloc&) {
    failed_ = true;
  }
  return !failed_;
}

// The buffer is emptied even when the write fails; failed_ then makes later calls to Write and
// Commit fail.
bool FileReplacement::Flush() {
  if (!buffer_.empty()) {
    failed_ = !WriteAll(fd_, buffer_.data(), buffer_.size());
    buffer_.clear();
  }
  return !failed_;
}

}  // namespace kolvarin::platform
