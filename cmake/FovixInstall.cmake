# Installs the library, its public headers, a CMake package and a pkg-config file.
include(CMakePackageConfigHelpers)

# The public API: fovix.h and every header it includes. The framework's own
# headers, in Universal/Internal/, are not installed, and no public header
# includes them (tests/special/install_consumer.sh checks both).
set(FOVIX_PUBLIC_HEADERS
  fovix.h Angle.h AppState.h Canvas.h Clock.h Color.h DataFile.h Display.h DotField.h Drawable.h
  Exception.h Extent.h Figure.h File.h Font.h Framework.h Grating.h Image.h ImageManipulator.h
  ImageMask.h Input.h Keyboard.h Length.h Matrix.h MatrixExpression.h MatrixOverload.h Mouse.h
  Noise.h Point.h Range.h Rectangle.h TrialList.h TriggerPort.h Units.h VariableMonitor.h)
set(FOVIX_PUBLIC_MATH_HEADERS Numeric.h Random.h)
list(TRANSFORM FOVIX_PUBLIC_HEADERS PREPEND Universal/)
list(TRANSFORM FOVIX_PUBLIC_MATH_HEADERS PREPEND Universal/Math/)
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
