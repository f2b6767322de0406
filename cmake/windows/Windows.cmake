# The Windows build: Kolvarin.dll from the same sources, with the Windows
# forms of the platform layer (platform/win/) in place of the POSIX ones
# (platform/*.cc: libcurl, iconv, the settings files, the runner of proxy
# configuration scripts).  Included by the top CMakeLists.txt when building
# for Windows; scripts/build-windows.sh configures it with a toolchain file of
# cmake/.
#
# Inputs (cache variables the build script sets):
#   KOLVARIN_PUGIXML_SOURCE_DIR  the unpacked Debian source of pugixml
#   KOLVARIN_GTEST_SOURCE_DIR    GoogleTest's sources (/usr/src/googletest)

set(KOLVARIN_PUGIXML_SOURCE_DIR "" CACHE PATH "Unpacked Debian source package of pugixml")
set(KOLVARIN_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest's sources")
if(NOT EXISTS ${KOLVARIN_PUGIXML_SOURCE_DIR}/src/pugixml.cpp)
  message(FATAL_ERROR "KOLVARIN_PUGIXML_SOURCE_DIR must name pugixml's source "
                      "(scripts/build-windows.sh fetches it)")
endif()

# The C runtime's <stdlib.h> defines `environ` as a macro, which kolvarin.h
# uses as a parameter name: see no_environ_macro.h.
add_compile_options("SHELL:-include ${CMAKE_CURRENT_SOURCE_DIR}/cmake/windows/no_environ_macro.h")

# pugixml, from its Debian source, as a static library of the target.
add_library(kolvarin_pugixml STATIC ${KOLVARIN_PUGIXML_SOURCE_DIR}/src/pugixml.cpp)
target_include_directories(kolvarin_pugixml SYSTEM PUBLIC ${KOLVARIN_PUGIXML_SOURCE_DIR}/src)
add_library(pugixml::static ALIAS kolvarin_pugixml)

set(KOLVARIN_GENERATED_INCLUDE ${CMAKE_CURRENT_BINARY_DIR}/include)
configure_file(include/kolvarin_version.h.in ${KOLVARIN_GENERATED_INCLUDE}/kolvarin_version.h
               @ONLY)

# Every layer as on Linux; of platform/, the Windows forms and the files
# that are the same on every system.
file(GLOB KOLVARIN_CORE_SOURCES CONFIGURE_DEPENDS
  frame/*.cc platform/win/*.cc records/*.cc xml/*.cc transport/*.cc pipeline/*.cc
  distance/*.cc admin/*.cc geocode/*.cc csv/*.cc)
list(APPEND KOLVARIN_CORE_SOURCES platform/body_storage.cc platform/files.cc
     platform/message_box.cc platform/proxy_bypass.cc platform/settings_parse.cc)
add_library(kolvarin_core OBJECT ${KOLVARIN_CORE_SOURCES})
target_include_directories(kolvarin_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}
                                                ${CMAKE_CURRENT_SOURCE_DIR}/include
                                                ${KOLVARIN_GENERATED_INCLUDE})
# Windows 7 and later: the WinHTTP and file functions the layer uses.
target_compile_definitions(kolvarin_core PUBLIC _WIN32_WINNT=0x0601 WINVER=0x0601
                                                WIN32_LEAN_AND_MEAN NOMINMAX)
target_compile_options(kolvarin_core PRIVATE ${KOLVARIN_WARNINGS})
# zlib (Debian's mingw-w64 build, linked in) decodes compressed answers that
# WinHTTP does not decode itself.
find_library(KOLVARIN_ZLIB_STATIC NAMES libz.a REQUIRED)
find_path(KOLVARIN_ZLIB_INCLUDE zlib.h REQUIRED)
target_include_directories(kolvarin_core SYSTEM PUBLIC ${KOLVARIN_ZLIB_INCLUDE})
target_link_libraries(kolvarin_core PUBLIC pugixml::static ${KOLVARIN_ZLIB_STATIC} winhttp advapi32
                                           user32)

# The module-definition file, written during the build from the export table
# by a program of the build machine: every export with its name and ordinal.
find_program(KOLVARIN_HOST_CXX NAMES c++ g++ REQUIRED)
set(KOLVARIN_EXPORT_TOOL ${CMAKE_CURRENT_BINARY_DIR}/export_def)
set(KOLVARIN_DEF_FILE ${CMAKE_CURRENT_BINARY_DIR}/Kolvarin.def)
set(KOLVARIN_EXPORT_LIST ${CMAKE_CURRENT_BINARY_DIR}/Kolvarin.exports)
add_custom_command(
  OUTPUT ${KOLVARIN_EXPORT_TOOL}
  COMMAND ${KOLVARIN_HOST_CXX} -std=c++17 -Wall -Wextra -I${CMAKE_CURRENT_SOURCE_DIR}
          ${CMAKE_CURRENT_SOURCE_DIR}/cmake/windows/export_def.cc -o ${KOLVARIN_EXPORT_TOOL}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/windows/export_def.cc
          ${CMAKE_CURRENT_SOURCE_DIR}/exports/export_table.h
          ${CMAKE_CURRENT_SOURCE_DIR}/exports/windows_ordinals.h
  COMMENT "Building the writer of the module-definition file"
  VERBATIM)
add_custom_command(
  OUTPUT ${KOLVARIN_DEF_FILE} ${KOLVARIN_EXPORT_LIST}
  COMMAND ${KOLVARIN_EXPORT_TOOL} def ${KOLVARIN_DEF_FILE}
  COMMAND ${KOLVARIN_EXPORT_TOOL} list ${KOLVARIN_EXPORT_LIST}
  DEPENDS ${KOLVARIN_EXPORT_TOOL}
  COMMENT "Writing Kolvarin.def from the export table"
  VERBATIM)
add_custom_target(kolvarin_def DEPENDS ${KOLVARIN_DEF_FILE} ${KOLVARIN_EXPORT_LIST})

# Kolvarin.dll: the exported functions, named and numbered by the .def file
# (the 32-bit DLL's names undecorated, cdecl), load and unload in DllMain's
# static constructors and destructors.
file(GLOB KOLVARIN_EXPORT_SOURCES CONFIGURE_DEPENDS exports/*.cc)
add_library(kolvarin SHARED ${KOLVARIN_EXPORT_SOURCES} ${KOLVARIN_DEF_FILE})
add_dependencies(kolvarin kolvarin_def)
target_compile_definitions(kolvarin PRIVATE KOLVARIN_BUILDING=1)
target_compile_options(kolvarin PRIVATE ${KOLVARIN_WARNINGS})
target_link_libraries(kolvarin PRIVATE kolvarin_core)
target_include_directories(kolvarin PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                           ${KOLVARIN_GENERATED_INCLUDE})
set_target_properties(kolvarin PROPERTIES
  OUTPUT_NAME Kolvarin
  PREFIX ""
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
  ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

include(CTest)
if(BUILD_TESTING)
  add_subdirectory(tests/windows)
endif()
