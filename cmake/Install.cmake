# What `cmake --install` puts in place, and the Debian package CPack makes of
# the same.
include(CMakePackageConfigHelpers)

set(KOLVARIN_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Kolvarin)

install(TARGETS kolvarin EXPORT KolvarinTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
if(TARGET kolvarin-proxy-script)
  # The library starts it from the kolvarin/ directory beside itself.
  install(TARGETS kolvarin-proxy-script
    RUNTIME DESTINATION ${CMAKE_INSTALL_LIBDIR}/kolvarin COMPONENT runtime)
endif()
install(FILES include/kolvarin.h include/kolvarin_layout.h
              ${KOLVARIN_GENERATED_INCLUDE}/kolvarin_version.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)

# pkg-config; the file finds its prefix from where it lies, so that an
# installation can be moved.
set(KOLVARIN_PC_PREFIX "\${pcfiledir}")
string(REPLACE "/" ";" KOLVARIN_PC_DEPTH "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
foreach(part IN LISTS KOLVARIN_PC_DEPTH)
  string(APPEND KOLVARIN_PC_PREFIX "/..")
endforeach()
configure_file(cmake/kolvarin.pc.in ${CMAKE_CURRENT_BINARY_DIR}/kolvarin.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/kolvarin.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

# CMake package
install(EXPORT KolvarinTargets NAMESPACE Kolvarin:: DESTINATION ${KOLVARIN_CMAKE_DIR}
  COMPONENT development)
configure_package_config_file(cmake/KolvarinConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/KolvarinConfig.cmake INSTALL_DESTINATION ${KOLVARIN_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/KolvarinConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/KolvarinConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/KolvarinConfigVersion.cmake
  DESTINATION ${KOLVARIN_CMAKE_DIR} COMPONENT development)

# The command-line tool and the simulator.
# The tool finds the library installed beside it under any prefix.
if(TARGET kolvarin_cli)
  set_target_properties(kolvarin_cli PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
endif()
foreach(program kolvarin_cli kolvarin-sim)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
  endif()
endforeach()

# The Debian package: everything above, the programs and the manual pages,
# with the dependencies dpkg-shlibdeps finds.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kolvarin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Kolvarin developers <kolvarin@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "client library for a road-distance and geocoding service, with its tools")
set(CPACK_PACKAGE_DESCRIPTION
    "Kolvarin gives desktop applications routes, straight lines, reachable areas, one-to-many distances, address search and account information from a remote SOAP service through a flat C interface. The package holds the library, its headers, pkg-config and CMake files, the kolvarin command-line tool, the kolvarin-sim service simulator and the manual pages.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
