// The storage kept for answer bodies (KeepBodyStorage in platform/http.h),
// as every system's exchange takes it.
#ifndef KOLVARIN_PLATFORM_BODY_STORAGE_H_
#define KOLVARIN_PLATFORM_BODY_STORAGE_H_

#include <string>

namespace kolvarin::platform {

// Makes the storage; at load, so that it lives until after unload has
// released it (ReleaseBodyStorage).
void InitializeBodyStorage();

// The kept storage, emptied, for the next body (an empty string when none
// is kept).
std::string TakeBodyStorage();

}  // namespace kolvarin::platform

#endif  // KOLVARIN_PLATFORM_BODY_STORAGE_H_
