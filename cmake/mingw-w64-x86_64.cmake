# CMake toolchain file: cross-builds 64-bit Windows console programs with Debian's MinGW-w64
# compilers, the -posix ones (their libstdc++ has std::thread and std::mutex; the default
# -win32 ones lack them), and runs the built executables under Wine through scripts/wine-run.sh.
# Executables link statically (-static), so that they need no MinGW DLL next to them and import
# only Windows's own DLLs.
# Libraries built for Windows are found only below CMAKE_FIND_ROOT_PATH: pass their install
# prefixes there, e.g. -DCMAKE_FIND_ROOT_PATH="deps/libsodium;deps/googletest" as absolute paths.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(BANK_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${BANK_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BANK_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${BANK_MINGW_TRIPLET}-windres)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# The MinGW-w64 headers and libraries, then whatever the caller passed (its deps' prefixes).
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${BANK_MINGW_TRIPLET})
list(REMOVE_DUPLICATES CMAKE_FIND_ROOT_PATH)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
