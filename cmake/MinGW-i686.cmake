# Cross-compiling the 32-bit Windows program with MinGW-w64 (Debian's
# g++-mingw-w64-i686, the posix-thread variant: std::thread and std::mutex
# need it). Everything links statically, so the executables need no MinGW DLL,
# and CTest runs each .exe through Wine.
#
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/MinGW-i686.cmake
#
# VELMORA_MINGW_PREFIXES: further install prefixes to search (the cross-built
# GoogleTest), a ;-list; also read from the environment variable of that name.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(mingw i686-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw}-windres)

if(NOT VELMORA_MINGW_PREFIXES AND DEFINED ENV{VELMORA_MINGW_PREFIXES})
  set(VELMORA_MINGW_PREFIXES "$ENV{VELMORA_MINGW_PREFIXES}")
endif()
# try_compile projects see the same prefixes.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELMORA_MINGW_PREFIXES)

set(CMAKE_FIND_ROOT_PATH /usr/${mingw} ${VELMORA_MINGW_PREFIXES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config must not hand this build the host's Linux libraries: it looks in
# the target's prefixes only.
set(pkg_config_dirs)
foreach(prefix /usr/${mingw} ${VELMORA_MINGW_PREFIXES})
  list(APPEND pkg_config_dirs ${prefix}/lib/pkgconfig ${prefix}/share/pkgconfig)
endforeach()
string(REPLACE ";" ":" pkg_config_dirs "${pkg_config_dirs}")
set(ENV{PKG_CONFIG_LIBDIR} "${pkg_config_dirs}")
set(ENV{PKG_CONFIG_PATH} "")

# No libgcc, libstdc++ or winpthread DLL beside the executable. The large
# address space: a 32-bit program gets 4 GiB instead of 2 GiB on 64-bit
# Windows, which the biggest pictures need.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--large-address-aware")
# find_package(ZLIB) takes MinGW's libz.a, not the import library of zlib1.dll.
set(ZLIB_USE_STATIC_LIBS ON)

find_program(VELMORA_WINE wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${VELMORA_WINE})
