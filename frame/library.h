// The library-wide exports: version and the last-error readers.
#ifndef KOLVARIN_FRAME_LIBRARY_H_
#define KOLVARIN_FRAME_LIBRARY_H_

namespace kolvarin {

constexpr int kLibVersion = 2600;

// The distance-side readers show an OK box (caption "RVServiceConnection")
// before they answer; the geocoding-side ones do not.  The message readers
// return -1 for a null buffer and copy at most 512 bytes otherwise.
int RvwsLastErrorCode();
int RvwsLastErrorMessage(char* out);
int KpwsLastErrorCode();
int KpwsLastErrorMessage(char* out);

}  // namespace kolvarin

#endif  // KOLVARIN_FRAME_LIBRARY_H_
