# The arm64 viewer: 64-bit Arm, little-endian, linked with musl. Arm64 kernels
# run with 4, 16 or 64 KiB pages, so the loadable segments are aligned for
# the largest: a viewer aligned for less does not start on a 64 KiB kernel.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(VELLORIN_MUSL_TRIPLE "aarch64-linux-musl")
set(VELLORIN_ARCH_LINK_OPTIONS -Wl,-z,max-page-size=65536)
# The viewer links with its own start files: the compiler checks only compile.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
