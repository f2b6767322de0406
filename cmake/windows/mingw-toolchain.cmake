# What the two mingw-w64 toolchain files share; KOLVARIN_MINGW_TRIPLET names
# the target.
set(CMAKE_C_COMPILER ${KOLVARIN_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KOLVARIN_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${KOLVARIN_MINGW_TRIPLET}-windres)
set(CMAKE_OBJDUMP ${KOLVARIN_MINGW_TRIPLET}-objdump CACHE FILEPATH "objdump of the target")

# Libraries and headers of the target only; programs of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${KOLVARIN_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The runtime of the compiler (libgcc, libstdc++, winpthreads) is linked in,
# so that the DLL and the test programs need nothing but system DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
