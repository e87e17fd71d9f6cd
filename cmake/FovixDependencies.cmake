# Libraries the framework links against. Included both by the build and by the
# installed FovixConfig.cmake, so a consumer finds exactly what we built with.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
if(WIN32)
  set(ZLIB_USE_STATIC_LIBS ON)  # programs are linked whole, without DLLs beside them
endif()
find_package(PNG REQUIRED)
find_package(ZLIB REQUIRED)
# Scalable text (Font): FreeType everywhere; fontconfig finds fonts by name on Linux.
find_package(Freetype REQUIRED)
if(NOT WIN32)
  pkg_check_modules(FOVIX_OPENBLAS REQUIRED IMPORTED_TARGET openblas)
endif()

find_path(FOVIX_DSFMT_INCLUDE_DIR dSFMT.h REQUIRED)
find_library(FOVIX_DSFMT_LIBRARY NAMES dSFMT-19937 REQUIRED)
if(NOT TARGET Fovix::dSFMT)
  add_library(Fovix::dSFMT UNKNOWN IMPORTED)
  set_target_properties(Fovix::dSFMT PROPERTIES
    IMPORTED_LOCATION "${FOVIX_DSFMT_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${FOVIX_DSFMT_INCLUDE_DIR}"
    INTERFACE_COMPILE_DEFINITIONS "DSFMT_MEXP=19937")
endif()

# Stimuli: libepoxy for the entry points of OpenGL 2.0 and later, KISS FFT
# (single precision) for filtered noise. Debian packages both for Linux;
# scripts/build-mingw-deps cross-builds them, static, for Windows.
if(WIN32)
  find_path(FOVIX_EPOXY_INCLUDE_DIR epoxy/gl.h REQUIRED)
  find_library(FOVIX_EPOXY_LIBRARY NAMES epoxy REQUIRED)
  find_path(FOVIX_KISSFFT_INCLUDE_DIR kiss_fftnd.h PATH_SUFFIXES kissfft REQUIRED)
  find_library(FOVIX_KISSFFT_LIBRARY NAMES kissfft-float REQUIRED)
  if(NOT TARGET Fovix::epoxy)
    add_library(Fovix::epoxy UNKNOWN IMPORTED)
    set_target_properties(Fovix::epoxy PROPERTIES
      IMPORTED_LOCATION "${FOVIX_EPOXY_LIBRARY}"
      INTERFACE_INCLUDE_DIRECTORIES "${FOVIX_EPOXY_INCLUDE_DIR}"
      INTERFACE_LINK_LIBRARIES "opengl32;gdi32")
    add_library(Fovix::kissfft UNKNOWN IMPORTED)
    set_target_properties(Fovix::kissfft PROPERTIES
      IMPORTED_LOCATION "${FOVIX_KISSFFT_LIBRARY}"
      INTERFACE_INCLUDE_DIRECTORIES "${FOVIX_KISSFFT_INCLUDE_DIR}"
      INTERFACE_COMPILE_DEFINITIONS "kiss_fft_scalar=float")
  endif()
  set(FOVIX_STIMULUS_LIBS Fovix::epoxy Fovix::kissfft)
else()
  pkg_check_modules(FOVIX_EPOXY REQUIRED IMPORTED_TARGET epoxy)
  pkg_check_modules(FOVIX_KISSFFT REQUIRED IMPORTED_TARGET kissfft-float)
  set(FOVIX_STIMULUS_LIBS PkgConfig::FOVIX_EPOXY PkgConfig::FOVIX_KISSFFT)
endif()

set(FOVIX_PUBLIC_LIBS Threads::Threads)
set(FOVIX_PRIVATE_LIBS PNG::PNG ZLIB::ZLIB Freetype::Freetype Fovix::dSFMT ${FOVIX_STIMULUS_LIBS})

if(WIN32)
  # Windows: Win32, GDI and WGL. The matrix product uses the plain kernel of the
  # platform folder (no MinGW build of a BLAS). NOMINMAX keeps std::min and
  # std::max usable next to <windows.h>, which <GL/gl.h> includes there.
  find_package(OpenGL REQUIRED COMPONENTS OpenGL)
  if(NOT TARGET Fovix::win32)
    add_library(Fovix::win32 INTERFACE IMPORTED)
    set_target_properties(Fovix::win32 PROPERTIES
      INTERFACE_COMPILE_DEFINITIONS "NOMINMAX"
      INTERFACE_LINK_LIBRARIES "gdi32;user32;advapi32;shell32;ole32;uuid")
  endif()
  list(APPEND FOVIX_PUBLIC_LIBS OpenGL::GL Fovix::win32)

  # Puts fovix-guardian.exe beside a program after each build: the program
  # looks for its display guardian there.
  #   fovix_place_guardian(my_experiment)
  function(fovix_place_guardian target)
    if(TARGET fovix-guardian)
      add_dependencies(${target} fovix-guardian)
    endif()
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:Fovix::fovix-guardian> $<TARGET_FILE_DIR:${target}>)
  endfunction()
else()
  list(APPEND FOVIX_PRIVATE_LIBS PkgConfig::FOVIX_OPENBLAS)
endif()

if(NOT WIN32)
  find_package(OpenGL REQUIRED COMPONENTS OpenGL GLX)
  pkg_check_modules(FOVIX_X11 REQUIRED IMPORTED_TARGET x11 x11-xcb xrandr xi xfixes xext xscrnsaver xdamage xcb xcb-present)
  pkg_check_modules(FOVIX_FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
  # OpenGL is public: experiments call glPushMatrix and friends around framework drawing.
  list(APPEND FOVIX_PUBLIC_LIBS OpenGL::GL)
  list(APPEND FOVIX_PRIVATE_LIBS OpenGL::GLX PkgConfig::FOVIX_X11 PkgConfig::FOVIX_FONTCONFIG ${CMAKE_DL_LIBS})
endif()
