# Cross build for 64-bit Windows with the MinGW-w64 toolchain
# (Debian: g++-mingw-w64-x86-64). The engine uses no threads, so either of
# Debian's thread models serves; the plain name follows the system default.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUILL_MINGW_TRIPLET x86_64-w64-mingw32)

find_program(CMAKE_C_COMPILER NAMES ${QUILL_MINGW_TRIPLET}-gcc ${QUILL_MINGW_TRIPLET}-gcc-win32 ${QUILL_MINGW_TRIPLET}-gcc-posix REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${QUILL_MINGW_TRIPLET}-g++ ${QUILL_MINGW_TRIPLET}-g++-win32 ${QUILL_MINGW_TRIPLET}-g++-posix REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${QUILL_MINGW_TRIPLET}-windres)

# Headers and libraries come from the target's sysroot only; programs run on
# the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${QUILL_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program stands alone: Wine, or a GUI on Windows, finds no MinGW
# runtime DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
