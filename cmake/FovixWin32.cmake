# The parts of the Windows build beside the two libraries: the display
# guardian program and the application manifest that every program carries.
enable_language(RC)

# fovix-guardian.exe (Platform/Win32/DisplayGuardian.h): links nothing of Fovix.
# A program finds it beside itself: fovix_place_guardian puts it there.
add_executable(fovix-guardian WIN32 Platform/Win32/Guardian/Guardian.cpp)
add_executable(Fovix::fovix-guardian ALIAS fovix-guardian)
target_include_directories(fovix-guardian PRIVATE ${FOVIX_PLATFORM_DIR})
target_compile_options(fovix-guardian PRIVATE -Wall -Wextra)
target_link_libraries(fovix-guardian PRIVATE gdi32 user32)

# The manifest (per-monitor DPI awareness): a resource, which no symbol pulls
# out of an archive, so the archive is linked whole.
add_library(fovix_manifest STATIC ${FOVIX_PLATFORM_DIR}/Fovix.rc)
target_include_directories(fovix_manifest PRIVATE ${FOVIX_PLATFORM_DIR})
set_target_properties(fovix_manifest PROPERTIES LINKER_LANGUAGE C)  # archived like C objects
set_source_files_properties(${FOVIX_PLATFORM_DIR}/Fovix.rc PROPERTIES
  OBJECT_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${FOVIX_PLATFORM_DIR}/Fovix.manifest)
add_library(Fovix::fovix_manifest ALIAS fovix_manifest)  # the name an installed package knows
target_link_libraries(fovix INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,Fovix::fovix_manifest>")

install(TARGETS fovix-guardian fovix_manifest EXPORT FovixTargets
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
