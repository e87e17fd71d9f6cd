# Cross-compiles Fovix for 64-bit Windows with Debian's MinGW-w64 toolchain:
#
#   scripts/build-mingw-deps build/mingw-deps
#   cmake -S . -B build/win32 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#
# The -posix compilers: the default (win32) thread model has no std::mutex.
# libpng and dSFMT come from FOVIX_MINGW_DEPS (built by scripts/build-mingw-deps),
# zlib from libz-mingw-w64-dev. Programs are linked statically, so an .exe needs
# no DLL beside it; wine runs them (the tests use it as emulator).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(FOVIX_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${FOVIX_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${FOVIX_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${FOVIX_MINGW_TRIPLET}-windres)

if(NOT FOVIX_MINGW_DEPS)
  get_filename_component(FOVIX_MINGW_DEPS "${CMAKE_CURRENT_LIST_DIR}/../build/mingw-deps" ABSOLUTE)
endif()
set(FOVIX_MINGW_DEPS "${FOVIX_MINGW_DEPS}" CACHE PATH "Prefix of the cross-built libpng and dSFMT")

set(CMAKE_FIND_ROOT_PATH /usr/${FOVIX_MINGW_TRIPLET} ${FOVIX_MINGW_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
