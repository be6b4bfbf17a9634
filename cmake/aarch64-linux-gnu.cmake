# Cross-compiling for 64-bit ARM Linux with Debian's tool chain, against a sysroot of
# Debian's arm64 packages (scripts/test-arm64.sh makes it): TILEMAP_ARM64_SYSROOT.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

set(CMAKE_SYSROOT $ENV{TILEMAP_ARM64_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config reads the sysroot's files, and the prefix's that the build adds.
set(ENV{PKG_CONFIG_SYSROOT_DIR} $ENV{TILEMAP_ARM64_SYSROOT})
set(ENV{PKG_CONFIG_LIBDIR}
    "$ENV{TILEMAP_ARM64_SYSROOT}/usr/lib/aarch64-linux-gnu/pkgconfig:$ENV{TILEMAP_ARM64_SYSROOT}/usr/share/pkgconfig")
# Configure checks that run a program, and the tests, run under user-mode emulation
# (no binfmt_misc needed: qemu runs each program itself).
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L $ENV{TILEMAP_ARM64_SYSROOT})
# The libraries' own dependencies (libX11's libxcb) are found in the sysroot too.
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-Wl,-rpath-link,$ENV{TILEMAP_ARM64_SYSROOT}/usr/lib/aarch64-linux-gnu")
