/*
 * Answers version and last-error queries and hands the message-box handler to the platform layer.
 * The Rvws readers show their box before they read the store, so an error stored while the box is
 * up is the one they report.
 */
#include "frame/library.h"

#include <cstring>

#include "frame/error.h"
#include "platform/message_box.h"

namespace kolvarin {
namespace {

constexpr const char* kCaption = "RVServiceConnection";

int CopyMessage(char* out) {
  if (out == nullptr) return -1;
  // The message and its terminator only: a short message never touches the
  // rest of the caller's buffer.
  const char* message = LastErrorMessage();
  // An empty message still writes one byte, its terminator; the longest writes 512, which out must
  // have room for.
  std::memcpy(out, message, strnlen(message, kLastErrorMessageSize - 1) + 1);
  return LastErrorCode();
}

}  // namespace

int LibVersion() { return KOLVARIN_VERSION; }

int RvwsLastErrorCode() {
  platform::ShowMessageBox("NVX_RVWS_LastErrorCode", kCaption, platform::Buttons::kOk);
  return LastErrorCode();
}

int RvwsLastErrorMessage(char* out) {
  platform::ShowMessageBox("NVX_RVWS_LastErrorMessage", kCaption, platform::Buttons::kOk);
  return CopyMessage(out);
}

int KpwsLastErrorCode() { return LastErrorCode(); }

int KpwsLastErrorMessage(char* out) { return CopyMessage(out); }

void SetMessageBoxHandler(NVX_MessageBoxHandler handler, void* context) {
  platform::SetMessageBoxHandler(handler, context);
}

}  // namespace kolvarin
