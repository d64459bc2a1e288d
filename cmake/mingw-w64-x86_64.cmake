# Cross-builds for 64-bit Windows with Debian's mingw-w64 (the POSIX-threads variant, which
# std::thread needs). KC_WINDOWS_PREFIX names the folder the Windows libraries were installed in
# (scripts/build-windows builds them there); programs built for the tests run under wine64.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KC_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KC_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KC_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${KC_MINGW}-windres)
set(CMAKE_AR ${KC_MINGW}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${KC_MINGW}-gcc-ranlib-posix CACHE FILEPATH "")

# Try-compiles see the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KC_WINDOWS_PREFIX)
if(NOT KC_WINDOWS_PREFIX AND DEFINED ENV{KC_WINDOWS_PREFIX})
  set(KC_WINDOWS_PREFIX $ENV{KC_WINDOWS_PREFIX})
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${KC_MINGW} ${KC_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads only the Windows libraries' files, and gives what a static link needs.
if(KC_WINDOWS_PREFIX)
  set(ENV{PKG_CONFIG_LIBDIR} ${KC_WINDOWS_PREFIX}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()
set(PKG_CONFIG_ARGN --static)

# One .exe without the compiler's runtime DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

find_program(KC_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(KC_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KC_WINE})
endif()
