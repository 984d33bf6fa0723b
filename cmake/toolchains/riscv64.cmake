# The riscv64 viewer: 64-bit RISC-V, little-endian. This Debian release has no
# musl for it, so it is linked statically with glibc: larger, and as
# independent of the reader's system.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(CMAKE_CXX_COMPILER riscv64-linux-gnu-g++)
set(VELLORIN_MUSL_TRIPLE "")
set(VELLORIN_ARCH_LINK_OPTIONS )
# The viewer links with its own start files: the compiler checks only compile.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
