// Modal message boxes on Windows: the application's handler when it
// installed one, otherwise a box of the system (MessageBoxA, no owner
// window, no icon).
#include <windows.h>

#include <string>

#include "platform/codepage.h"
#include "platform/message_box.h"

namespace kolvarin::platform {
namespace {

MessageBoxHandler g_handler = nullptr;
void* g_context = nullptr;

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

void SetMessageBoxHandler(MessageBoxHandler handler, void* context) {
  g_handler = handler;
  g_context = handler != nullptr ? context : nullptr;
}

Answer ShowMessageBox(std::string_view text_cp932, std::string_view caption_cp932,
                      Buttons buttons) {
  int answer;
  if (g_handler != nullptr) {
    std::string text;
    std::string caption;
    // The caller's own texts may hold bytes that are not code page 932; the
    // box still shows, with those characters as '?'.
    Cp932ToUtf8(text_cp932, &text, OnInvalid::kSubstitute);
    Cp932ToUtf8(caption_cp932, &caption, OnInvalid::kSubstitute);
    // Copy the handler first: it may install another one while it runs.
    MessageBoxHandler handler = g_handler;
    void* context = g_context;
    answer = handler(text.c_str(), caption.c_str(), static_cast<int>(buttons), context);
    return answer == static_cast<int>(Answer::kCancel) ? Answer::kCancel : Answer::kOk;
  }
  UINT style = buttons == Buttons::kOkCancel ? MB_OKCANCEL : MB_OK;
  // A box that cannot be shown (no desktop) returns 0, which counts as OK.
  answer = MessageBoxA(nullptr, Ansi(text_cp932).c_str(), Ansi(caption_cp932).c_str(), style);
  return answer == IDCANCEL ? Answer::kCancel : Answer::kOk;
}

}  // namespace kolvarin::platform
