# Cross build for 64-bit ARM Linux (a Raspberry Pi, or an Android phone's
# external engine) with Debian's g++-aarch64-linux-gnu.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(QUILL_ARM_TRIPLET aarch64-linux-gnu)

find_program(CMAKE_C_COMPILER NAMES ${QUILL_ARM_TRIPLET}-gcc ${QUILL_ARM_TRIPLET}-gcc-12 REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${QUILL_ARM_TRIPLET}-g++ ${QUILL_ARM_TRIPLET}-g++-12 REQUIRED)

# Headers and libraries come from the target's sysroot only; programs run on
# the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${QUILL_ARM_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# CTest, and GoogleTest's discovery at build time, run the target's programs
# through user-mode QEMU (Debian: qemu-user or qemu-user-static). The -L
# sysroot only matters for a dynamically linked program; the static ones of
# the aarch64 preset need nothing from it. Without an emulator the build
# still works, and its tests are left out.
find_program(QUILL_QEMU_AARCH64 NAMES qemu-aarch64 qemu-aarch64-static)
if(QUILL_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUILL_QEMU_AARCH64} -L /usr/${QUILL_ARM_TRIPLET})
endif()
