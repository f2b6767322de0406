#include "platform/message_box.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/codepage.h"

namespace kolvarin::platform {
namespace {

MessageBoxHandler g_handler = nullptr;
void* g_context = nullptr;

int DefaultHandler(const char* text, const char* caption, int buttons, void* /*context*/) {
  const char* mode = std::getenv("KOLVARIN_MESSAGEBOX");
  if (mode != nullptr && std::strcmp(mode, "stderr") == 0) {
    std::fprintf(stderr, "%s: %s\n", caption, text);
  }
  if (mode != nullptr && std::strcmp(mode, "cancel") == 0 &&
      buttons == static_cast<int>(Buttons::kOkCancel)) {
    return static_cast<int>(Answer::kCancel);
  }
  return static_cast<int>(Answer::kOk);
}

}  // namespace

void SetMessageBoxHandler(MessageBoxHandler handler, void* context) {
  g_handler = handler;
  g_context = handler != nullptr ? context : nullptr;
}

Answer ShowMessageBox(std::string_view text_cp932, std::string_view caption_cp932,
                      Buttons buttons) {
  std::string text;
  std::string caption;
  // The caller's own texts may hold bytes that are not code page 932; the box
  // still shows, with those characters as '?'.
  Cp932ToUtf8(text_cp932, &text, OnInvalid::kSubstitute);
  Cp932ToUtf8(caption_cp932, &caption, OnInvalid::kSubstitute);
  // Copy the handler first: it may install another one while it runs.
  MessageBoxHandler handler = g_handler != nullptr ? g_handler : DefaultHandler;
  void* context = g_context;
  int answer = handler(text.c_str(), caption.c_str(), static_cast<int>(buttons), context);
  return answer == static_cast<int>(Answer::kCancel) ? Answer::kCancel : Answer::kOk;
}

}  // namespace kolvarin::platform
