# Cross-building Kolvarin.dll for 32-bit Windows with mingw-w64 (Debian's
# posix-threads compilers): scripts/build-windows.sh passes this file to
# CMake.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(KOLVARIN_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/windows/mingw-toolchain.cmake)
