// Helpers shared by the tests of the public interface.
#ifndef KOLVARIN_TESTS_SUPPORT_TEST_SUPPORT_H_
#define KOLVARIN_TESTS_SUPPORT_TEST_SUPPORT_H_

#include <iconv.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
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
  static int Handle(const char* text, const char* caption, int buttons, void* context) {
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

#ifdef _WIN32
// A path whose c_str() is a char text, as on POSIX: on Windows a path's own
// c_str() is wide, and the tests hand paths to the library and to the
// environment as char texts.
class TestPath : public std::filesystem::path {
 public:
  TestPath& operator=(const std::string& text) {
    std::filesystem::path::operator=(text);
    narrow_ = text;
    return *this;
  }
  const char* c_str() const { return narrow_.c_str(); }

 private:
  std::string narrow_;
};
#endif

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

#ifdef _WIN32
  const TestPath& path() const { return path_; }
#else
  const std::filesystem::path& path() const { return path_; }
#endif
#ifdef _WIN32
  // The name's bytes as they stand, as on POSIX (a path built with
  // std::filesystem would take them for the ANSI code page).
  std::string File(const std::string& name) const {
    return std::string(path_.c_str()) + "\\" + name;
  }
#else
  std::string File(const std::string& name) const { return (path_ / name).string(); }
#endif

 private:
#ifdef _WIN32
  TestPath path_;
#else
  std::filesystem::path path_;
#endif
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

// ---------------------------------------------------------------------------
// Failures, records as bytes and records described field by field.

// UTF-8 form of code page 932 bytes (for readable failure output); bytes
// that do not convert are shown as '?'.
inline std::string Utf8FromSjis(const std::string& sjis) {
  iconv_t cd = iconv_open("UTF-8", "CP932");
  std::string out;
  char* in = const_cast<char*>(sjis.data());
  size_t in_left = sjis.size();
  while (in_left > 0) {
    char chunk[256];
    char* dst = chunk;
    size_t dst_left = sizeof chunk;
    size_t rc = iconv(cd, &in, &in_left, &dst, &dst_left);
    out.append(chunk, sizeof chunk - dst_left);
    if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
      out += '?';
      ++in;
      --in_left;
    }
  }
  iconv_close(cd);
  return out;
}

inline bool operator==(const LastError& a, const LastError& b) {
  return a.code == b.code && a.message == b.message;
}
inline std::ostream& operator<<(std::ostream& os, const LastError& e) {
  return os << e.code << " \"" << Utf8FromSjis(e.message) << "\"";
}

// The last error a failure must leave: its code and the code page 932 form
// of its message.
inline LastError Failure(int code, const std::string& utf8_message) {
  return {code, Sjis(utf8_message)};
}

// The bytes of a record or field, as they stand.
template <typename T>
std::string Bytes(const T& value) {
  return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

// Fills a whole text field: text, then pad up to its last byte (no
// terminator unless pad is '\0').
template <size_t W>
void FillText(char (&field)[W], const std::string& text, char pad = ' ') {
  std::memset(field, pad, W);
  std::memcpy(field, text.data(), text.size() < W ? text.size() : W);
}

// One field of a record.  A layout lists every field of a record, so that a
// test can fill each one distinctly and name the fields a copy got wrong.
struct Field {
  enum Kind { kInt16, kInt32, kText, kReserved };
  std::string name;
  Kind kind;
  size_t offset;
  size_t width;
};
using Layout = std::vector<Field>;

#define KOLVARIN_TEST_FIELD(kind, Record, member)                    \
  ::kolvarin_test::Field {                                           \
#member, ::kolvarin_test::Field::kind, offsetof(Record, member), \
        sizeof(static_cast <Record*>(nullptr)->member)               \
  }

// Adds the fields of `inner` to `outer`, placed at `offset` and named
// prefix.field.
inline void Embed(Layout* outer, const Layout& inner, size_t offset, const std::string& prefix) {
  for (const Field& f : inner) {
    outer->push_back({prefix + "." + f.name, f.kind, offset + f.offset, f.width});
  }
}

// Empty when the layout covers each of the record's `size` bytes exactly
// once; otherwise what is wrong with it.
inline std::string LayoutProblems(const Layout& layout, size_t size) {
  std::vector<int> uses(size, 0);
  std::string problems;
  for (const Field& f : layout) {
    if (f.offset + f.width > size) {
      problems += f.name + " lies beyond the record; ";
      continue;
    }
    for (size_t i = f.offset; i < f.offset + f.width; ++i) ++uses[i];
  }
  for (size_t i = 0; i < size; ++i) {
    if (uses[i] != 1) {
      problems +=
          "byte " + std::to_string(i) + " is covered " + std::to_string(uses[i]) + " times; ";
    }
  }
  return problems;
}

// Fills every field of a record distinctly: each integer a value of its own
// (every other one negative), each text a short text of its own followed by
// stray '#' bytes after its terminator, each reserved area 0xEE.  `seed`
// keeps records filled with different seeds apart.  Returns what a faithful
// copy of the record reads: the same integers and texts, zeros after each
// terminator and in every reserved area.
inline std::string FillDistinct(const Layout& layout, void* record, size_t size, int seed) {
  auto* bytes = static_cast<unsigned char*>(record);
  std::string expected(size, '\0');
  int k = 0;
  for (const Field& f : layout) {
    ++k;
    int sign = k % 2 == 0 ? -1 : 1;
    switch (f.kind) {
      case Field::kInt16: {
        int16_t v = static_cast<int16_t>(sign * (seed * 100 + k));
        std::memcpy(bytes + f.offset, &v, sizeof v);
        std::memcpy(&expected[f.offset], &v, sizeof v);
        break;
      }
      case Field::kInt32: {
        int32_t v = sign * (seed * 100000 + k * 7 + 1);
        std::memcpy(bytes + f.offset, &v, sizeof v);
        std::memcpy(&expected[f.offset], &v, sizeof v);
        break;
      }
      case Field::kText: {
        std::string text = std::to_string(seed) + "." + std::to_string(k);
        std::memset(bytes + f.offset, '#', f.width);
        std::memcpy(bytes + f.offset, text.c_str(), text.size() + 1);
        std::memcpy(&expected[f.offset], text.data(), text.size());
        break;
      }
      case Field::kReserved:
        std::memset(bytes + f.offset, 0xEE, f.width);
        break;
    }
  }
  return expected;
}
template <typename T>
std::string FillDistinct(const Layout& layout, T* record, int seed) {
  return FillDistinct(layout, record, sizeof(T), seed);
}

// Escaped bytes: printable ASCII as it stands, the rest as \xNN.
inline std::string Escaped(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

// Names each field in which two images of a record differ, with both
// values; empty when they are equal.
inline std::string FieldDifferences(const Layout& layout, const std::string& expected,
                                    const std::string& actual) {
  if (expected.size() != actual.size()) return "images of different sizes";
  std::string out;
  for (const Field& f : layout) {
    std::string want = expected.substr(f.offset, f.width);
    std::string got = actual.substr(f.offset, f.width);
    if (want == got) continue;
    out += f.name + ": expected ";
    if (f.kind == Field::kInt16 || f.kind == Field::kInt32) {
      auto value = [&](const std::string& b) {
        if (f.kind == Field::kInt16) {
          int16_t v;
          std::memcpy(&v, b.data(), sizeof v);
          return std::to_string(v);
        }
        int32_t v;
        std::memcpy(&v, b.data(), sizeof v);
        return std::to_string(v);
      };
      out += value(want) + ", got " + value(got);
    } else {
      out += "\"" + Escaped(want) + "\", got \"" + Escaped(got) + "\"";
    }
    out += "\n";
  }
  return out;
}

// Sets (or, with a null value, removes) an environment variable for its
// lifetime, then puts back what was there.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = getenv(name);
    had_old_ = old != nullptr;
    if (had_old_) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (had_old_) {
      setenv(name_.c_str(), old_.c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  bool had_old_ = false;
  std::string old_;
};

// A locale whose decimal point is a comma (German), made for the test in a
// directory of its own and set for the whole process while the object lives;
// the "C" locale comes back afterwards.  ok() is false when the machine cannot
// make or load it.
class ScopedCommaLocale {
 public:
  ScopedCommaLocale() {
    std::string command =
        "localedef -i de_DE -f UTF-8 '" + dir_.File("de_DE.UTF-8") + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return;
    locpath_ = std::make_unique<ScopedEnv>("LOCPATH", dir_.path().c_str());
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) return;
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", 1.5);
    ok_ = std::string(text) == "1,5";
  }
  ~ScopedCommaLocale() { std::setlocale(LC_ALL, "C"); }
  ScopedCommaLocale(const ScopedCommaLocale&) = delete;
  ScopedCommaLocale& operator=(const ScopedCommaLocale&) = delete;

  bool ok() const { return ok_; }

 private:
  TempDir dir_;
  std::unique_ptr<ScopedEnv> locpath_;
  bool ok_ = false;
};

}  // namespace kolvarin_test

#endif  // KOLVARIN_TESTS_SUPPORT_TEST_SUPPORT_H_
