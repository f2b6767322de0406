// The library-wide exports: version, the last-error readers and the
// message-box handler.
#ifndef KOLVARIN_FRAME_LIBRARY_H_
#define KOLVARIN_FRAME_LIBRARY_H_

#include "kolvarin.h"

namespace kolvarin {

// KOLVARIN_VERSION of the header the library was built with.
int LibVersion();

// The distance-side readers show an OK box (caption "RVServiceConnection")
// before they answer; the geocoding-side ones do not.  The message readers
// return -1 for a null buffer and copy the message and its terminator
// otherwise.
int RvwsLastErrorCode();
int RvwsLastErrorMessage(char* out);
int KpwsLastErrorCode();
int KpwsLastErrorMessage(char* out);

// Installs the handler that answers message boxes (null: the default).
void SetMessageBoxHandler(NVX_MessageBoxHandler handler, void* context);

}  // namespace kolvarin

#endif  // KOLVARIN_FRAME_LIBRARY_H_
