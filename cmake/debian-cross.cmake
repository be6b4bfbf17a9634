# Cross-compiling for another Debian architecture with Debian's tool chain, against a
# sysroot of that architecture's packages (scripts/test-arm.sh makes it):
# TILEMAP_CROSS_ARCH (arm64 or armhf) and TILEMAP_CROSS_SYSROOT.
set(arch $ENV{TILEMAP_CROSS_ARCH})
if(arch STREQUAL arm64)
  set(CMAKE_SYSTEM_PROCESSOR aarch64)
  set(triplet aarch64-linux-gnu)
  set(qemu qemu-aarch64)
elseif(arch STREQUAL armhf)
  set(CMAKE_SYSTEM_PROCESSOR arm)
  set(triplet arm-linux-gnueabihf)
  set(qemu qemu-arm)
else()
  message(FATAL_ERROR "TILEMAP_CROSS_ARCH is \"${arch}\": arm64 or armhf")
endif()
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${triplet}-gcc)
set(CMAKE_CXX_COMPILER ${triplet}-g++)

set(sysroot $ENV{TILEMAP_CROSS_SYSROOT})
set(CMAKE_SYSROOT ${sysroot})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config reads the sysroot's files, and the prefix's that the build adds.
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${sysroot})
set(ENV{PKG_CONFIG_LIBDIR} "${sysroot}/usr/lib/${triplet}/pkgconfig:${sysroot}/usr/share/pkgconfig")
# Configure checks that run a program, and the tests, run under user-mode emulation
# (no binfmt_misc needed: qemu runs each program itself).
set(CMAKE_CROSSCOMPILING_EMULATOR ${qemu} -L ${sysroot})
# The libraries' own dependencies (libX11's libxcb) are found in the sysroot too.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,-rpath-link,${sysroot}/usr/lib/${triplet}")
