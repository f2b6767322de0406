// dlopen and its companions on LoadLibrary, for the Windows test build: the
// tests that load a copy of the library by its path.
#ifndef KOLVARIN_TESTS_WINDOWS_COMPAT_DLFCN_H_
#define KOLVARIN_TESTS_WINDOWS_COMPAT_DLFCN_H_

#include <windows.h>

#include <cstdio>

#define RTLD_LAZY 1
#define RTLD_NOW 2
#define RTLD_LOCAL 0
#define RTLD_GLOBAL 0x100

namespace kolvarin_test::compat {
inline char* DlError() {
  static char text[64];
  return text;
}
inline void NoteDlError() {
  std::snprintf(DlError(), 64, "Windows error %lu", static_cast<unsigned long>(GetLastError()));
}
}  // namespace kolvarin_test::compat

inline void* dlopen(const char* path, int) {
  HMODULE module = LoadLibraryA(path);
  if (module == nullptr) kolvarin_test::compat::NoteDlError();
  return reinterpret_cast<void*>(module);
}

inline void* dlsym(void* handle, const char* name) {
  FARPROC found = GetProcAddress(static_cast<HMODULE>(handle), name);
  if (found == nullptr) kolvarin_test::compat::NoteDlError();
  return reinterpret_cast<void*>(found);
}

inline int dlclose(void* handle) { return FreeLibrary(static_cast<HMODULE>(handle)) ? 0 : -1; }

inline char* dlerror() { return kolvarin_test::compat::DlError(); }

#endif  // KOLVARIN_TESTS_WINDOWS_COMPAT_DLFCN_H_
