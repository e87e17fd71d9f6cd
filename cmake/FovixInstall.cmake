# Installs the library, its public headers, a CMake package and a pkg-config file.
include(CMakePackageConfigHelpers)

file(GLOB FOVIX_PUBLIC_HEADERS CONFIGURE_DEPENDS Universal/*.h)
file(GLOB FOVIX_PUBLIC_MATH_HEADERS CONFIGURE_DEPENDS Universal/Math/*.h)
install(FILES ${FOVIX_PUBLIC_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/fovix)
install(FILES ${FOVIX_PUBLIC_MATH_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/fovix/Math)

install(TARGETS fovix_core fovix EXPORT FovixTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/fovix)

if(TARGET fovix-display-guardian)
  install(TARGETS fovix-display-guardian RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/fovix)
endif()

set(FOVIX_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Fovix)
install(EXPORT FovixTargets NAMESPACE Fovix:: DESTINATION ${FOVIX_CMAKE_DIR})
configure_package_config_file(cmake/FovixConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/FovixConfig.cmake INSTALL_DESTINATION ${FOVIX_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/FovixConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/FovixConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/FovixConfigVersion.cmake
              cmake/FovixDependencies.cmake
        DESTINATION ${FOVIX_CMAKE_DIR})

file(RELATIVE_PATH FOVIX_PC_TO_PREFIX "/p/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/p")
if(WIN32)
  configure_file(cmake/fovix-win32.pc.in ${CMAKE_CURRENT_BINARY_DIR}/fovix.pc @ONLY)
else()
  configure_file(cmake/fovix.pc.in ${CMAKE_CURRENT_BINARY_DIR}/fovix.pc @ONLY)
endif()
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/fovix.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
