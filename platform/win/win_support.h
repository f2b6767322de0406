// What the Windows forms of the platform layer share: UTF-16 texts for the
// system's functions, and handles that close themselves.
#ifndef KOLVARIN_PLATFORM_WIN_WIN_SUPPORT_H_
#define KOLVARIN_PLATFORM_WIN_WIN_SUPPORT_H_

#include <windows.h>
#include <winhttp.h>

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

namespace kolvarin::platform::win {

// The UTF-16 form of a UTF-8 text; an invalid sequence becomes '?'.
std::wstring Wide(std::string_view utf8);

// The UTF-8 form of a UTF-16 text; an unpaired surrogate becomes '?'.
std::string Utf8(std::wstring_view utf16);

// The text of a NUL-terminated UTF-16 string the system returned, null
// giving the empty text.
inline std::string Utf8(const wchar_t* utf16) {
  return utf16 != nullptr ? Utf8(std::wstring_view(utf16)) : std::string();
}

struct InternetCloser {
  void operator()(void* handle) const { WinHttpCloseHandle(handle); }
};
// A WinHTTP session, connection or request handle.
using Internet = std::unique_ptr<std::remove_pointer_t<HINTERNET>, InternetCloser>;

struct GlobalFreer {
  void operator()(wchar_t* text) const { GlobalFree(text); }
};
// A text WinHTTP allocated for the caller (proxy lists, script URLs).
using GlobalText = std::unique_ptr<wchar_t, GlobalFreer>;

struct HandleCloser {
  void operator()(void* handle) const {
    if (handle != INVALID_HANDLE_VALUE && handle != nullptr) CloseHandle(handle);
  }
};
using Handle = std::unique_ptr<void, HandleCloser>;

}  // namespace kolvarin::platform::win

#endif  // KOLVARIN_PLATFORM_WIN_WIN_SUPPORT_H_
