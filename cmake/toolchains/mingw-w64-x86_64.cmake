# Cross-build for 64-bit Windows with Debian's MinGW-w64 (the "-posix" compilers, whose C++ library
# has std::thread and friends), run under Wine.
#
# Libraries come from the prefix that scripts/windows-deps.sh stages (liblzma, GoogleTest, CLI11,
# nlohmann/json; Qt when a static Qt for MinGW was put there), and from the MinGW system folder;
# the host's /usr/include and /usr/lib never reach a compile or link line. Programs are linked
# statically, so they import only system DLLs and run from any folder. Tests and gtest's test
# discovery run under Wine (CMAKE_CROSSCOMPILING_EMULATOR), in a Wine prefix of the cache.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TAMBRIX_MINGW_HOST x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TAMBRIX_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TAMBRIX_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${TAMBRIX_MINGW_HOST}-windres)

# The staged dependencies: TAMBRIX_MINGW_CACHE as scripts/windows-deps.sh uses it.
if(DEFINED ENV{TAMBRIX_MINGW_CACHE})
    set(_tambrix_mingw_cache "$ENV{TAMBRIX_MINGW_CACHE}")
elseif(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
    set(_tambrix_mingw_cache "$ENV{XDG_CACHE_HOME}/tambrix-mingw")
else()
    set(_tambrix_mingw_cache "$ENV{HOME}/.cache/tambrix-mingw")
endif()
set(TAMBRIX_MINGW_PREFIX "${_tambrix_mingw_cache}/prefix" CACHE PATH
    "Staged MinGW-w64 dependencies (scripts/windows-deps.sh)")

# The static Qt for MinGW that scripts/windows-qt.sh builds, for the window program; its host
# tools (moc, rcc, uic) are the machine's own Qt of the same version.
set(TAMBRIX_QT_MINGW_PREFIX "${_tambrix_mingw_cache}/qt" CACHE PATH
    "Static Qt for MinGW-w64 (scripts/windows-qt.sh)")
if(NOT DEFINED QT_HOST_PATH)
    set(QT_HOST_PATH /usr)
    set(QT_HOST_PATH_CMAKE_DIR /usr/lib/${CMAKE_HOST_SYSTEM_PROCESSOR}-linux-gnu/cmake)
endif()

set(CMAKE_FIND_ROOT_PATH ${TAMBRIX_MINGW_PREFIX} ${TAMBRIX_QT_MINGW_PREFIX} /usr/${TAMBRIX_MINGW_HOST})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config must not hand out the host's libraries either.
set(ENV{PKG_CONFIG_LIBDIR} "${TAMBRIX_MINGW_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# No libstdc++, libgcc or winpthread DLL beside the programs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

set(CMAKE_CROSSCOMPILING_EMULATOR
    /usr/bin/env WINEPREFIX=${_tambrix_mingw_cache}/wine ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
