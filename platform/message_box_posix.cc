// The message box of a system without one of its own: answered OK at once,
// written to standard error first with KOLVARIN_MESSAGEBOX=stderr, answered
// Cancel (when it offers Cancel) with KOLVARIN_MESSAGEBOX=cancel.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/codepage.h"
#include "platform/message_box.h"

namespace kolvarin::platform {

Answer SystemMessageBox(std::string_view text_cp932, std::string_view caption_cp932,
                        Buttons buttons) {
  const char* mode = std::getenv("KOLVARIN_MESSAGEBOX");
  if (mode != nullptr && std::strcmp(mode, "stderr") == 0) {
    std::string text;
    std::string caption;
    Cp932ToUtf8(text_cp932, &text, OnInvalid::kSubstitute);
    Cp932ToUtf8(caption_cp932, &caption, OnInvalid::kSubstitute);
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  }
  if (mode != nullptr && std::strcmp(mode, "cancel") == 0 && buttons == Buttons::kOkCancel) {
    return Answer::kCancel;
  }
  return Answer::kOk;
}

}  // namespace kolvarin::platform
