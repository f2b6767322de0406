// Helpers shared by the tests of the public interface.
#ifndef KOLVARIN_TESTS_SUPPORT_TEST_SUPPORT_H_
#define KOLVARIN_TESTS_SUPPORT_TEST_SUPPORT_H_

#include <iconv.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "kolvarin.h"

namespace kolvarin_test {

// Code page 932 bytes of a UTF-8 text (the form every char* text of the
// interface takes).
inline std::string Sjis(const std::string& utf8) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  std::string out(utf8.size() * 2 + 8, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t in_left = utf8.size();
  char* dst = &out[0];
  size_t dst_left = out.size();
  size_t rc = iconv(cd, &in, &in_left, &dst, &dst_left);
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1)) throw std::runtime_error("not CP932: " + utf8);
  out.resize(out.size() - dst_left);
  return out;
}

// The last error as the geocoding-side readers (no message box) see it.
struct LastError {
  int code;
  std::string message;  // code page 932
};
inline LastError ReadLastError() {
  char buffer[512];
  std::memset(buffer, 0x7F, sizeof buffer);
  int code = NVX_KPWS_LastErrorMessage(buffer);
  return {code, std::string(buffer, strnlen(buffer, sizeof buffer))};
}

// Records every message box and answers them from a script (OK when the
// script is empty).  Installed for its lifetime.
class MessageBoxRecorder {
 public:
  struct Box {
    std::string text;     // UTF-8
    std::string caption;  // UTF-8
    int buttons;
  };

  MessageBoxRecorder() { NVX_SetMessageBoxHandler(&Handle, this); }
  ~MessageBoxRecorder() { NVX_SetMessageBoxHandler(nullptr, nullptr); }
  MessageBoxRecorder(const MessageBoxRecorder&) = delete;
  MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

  void AnswerNext(int answer) { answers_.push_back(answer); }
  const std::vector<Box>& boxes() const { return boxes_; }

 private:
  static int Handle(const char* text, const char* caption, int buttons,
                    void* context) {
    auto* self = static_cast<MessageBoxRecorder*>(context);
    self->boxes_.push_back({text, caption, buttons});
    if (self->answers_.empty()) return 1;
    int answer = self->answers_.front();
    self->answers_.pop_front();
    return answer;
  }

  std::vector<Box> boxes_;
  std::deque<int> answers_;
};

// A directory under the system's temporary directory, removed with its
// contents at the end of its scope.
class TempDir {
 public:
  TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "kolvarin-test-XXXXXX").string();
    if (mkdtemp(&pattern[0]) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Fills a fixed text field with text (NUL-terminated when it fits).
template <size_t W>
void SetText(char (&field)[W], const std::string& text) {
  std::memset(field, 0, W);
  std::memcpy(field, text.data(), text.size() < W ? text.size() : W);
}

}  // namespace kolvarin_test

#endif  // KOLVARIN_TESTS_SUPPORT_TEST_SUPPORT_H_
