// Modal message boxes, answered by a handler the application installs.
#ifndef KOLVARIN_PLATFORM_MESSAGE_BOX_H_
#define KOLVARIN_PLATFORM_MESSAGE_BOX_H_

#include <string_view>

namespace kolvarin::platform {

enum class Buttons { kOk = 0, kOkCancel = 1 };
enum class Answer { kOk = 1, kCancel = 2 };

using MessageBoxHandler = int (*)(const char* text, const char* caption, int buttons,
                                  void* context);

// Installs handler (null: the default, which answers OK at once; with
// KOLVARIN_MESSAGEBOX=stderr it first writes "caption: text" to standard
// error, with KOLVARIN_MESSAGEBOX=cancel it answers Cancel to OK-and-Cancel
// boxes).
void SetMessageBoxHandler(MessageBoxHandler handler, void* context);

// Shows a box whose text and caption are code page 932 and returns the
// answer.  The handler sees them as UTF-8.  Any handler result other than 2
// counts as OK.
Answer ShowMessageBox(std::string_view text_cp932, std::string_view caption_cp932, Buttons buttons);

// The box when no handler is installed, as each system shows it (see
// SetMessageBoxHandler, and MessageBoxA on Windows).
Answer SystemMessageBox(std::string_view text_cp932, std::string_view caption_cp932,
                        Buttons buttons);

}  // namespace kolvarin::platform

#endif  // KOLVARIN_PLATFORM_MESSAGE_BOX_H_
