// The message box of Windows: MessageBoxA, no owner window, no icon.
#include <windows.h>

#include <string>

#include "platform/codepage.h"
#include "platform/message_box.h"

namespace kolvarin::platform {
namespace {

// The ANSI code page form of a code page 932 text, for MessageBoxA: the
// same bytes on the systems whose ANSI code page is 932; elsewhere each
// character as close as that code page comes.
std::string Ansi(std::string_view text_cp932) {
  std::u16string wide;
  Cp932ToUtf16(text_cp932, &wide, OnInvalid::kSubstitute);
  if (wide.empty()) return std::string();
  std::wstring units(wide.begin(), wide.end());
  int length = static_cast<int>(units.size());
  int n = WideCharToMultiByte(CP_ACP, 0, units.data(), length, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, units.data(), length, out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace

Answer SystemMessageBox(std::string_view text_cp932, std::string_view caption_cp932,
                        Buttons buttons) {
  UINT style = buttons == Buttons::kOkCancel ? MB_OKCANCEL : MB_OK;
  // A box that cannot be shown (no desktop) returns 0, which counts as OK.
  int answer = MessageBoxA(nullptr, Ansi(text_cp932).c_str(), Ansi(caption_cp932).c_str(), style);
  return answer == IDCANCEL ? Answer::kCancel : Answer::kOk;
}

}  // namespace kolvarin::platform
