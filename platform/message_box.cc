// Modal message boxes: the application's handler when it installed one,
// otherwise the system's box.
#include "platform/message_box.h"

#include <string>

#include "platform/codepage.h"

namespace kolvarin::platform {
namespace {

MessageBoxHandler g_handler = nullptr;
void* g_context = nullptr;

}  // namespace

void SetMessageBoxHandler(MessageBoxHandler handler, void* context) {
  g_handler = handler;
  g_context = handler != nullptr ? context : nullptr;
}

Answer ShowMessageBox(std::string_view text_cp932, std::string_view caption_cp932,
                      Buttons buttons) {
  // Copy the handler first: it may install another one while it runs.
  MessageBoxHandler handler = g_handler;
  void* context = g_context;
  if (handler == nullptr) return SystemMessageBox(text_cp932, caption_cp932, buttons);
  std::string text;
  std::string caption;
  // The caller's own texts may hold bytes that are not code page 932; the box
  // still shows, with those characters as '?'.
  Cp932ToUtf8(text_cp932, &text, OnInvalid::kSubstitute);
  Cp932ToUtf8(caption_cp932, &caption, OnInvalid::kSubstitute);
  int answer = handler(text.c_str(), caption.c_str(), static_cast<int>(buttons), context);
  return answer == static_cast<int>(Answer::kCancel) ? Answer::kCancel : Answer::kOk;
}

}  // namespace kolvarin::platform
