# The armhf viewer: 32-bit Arm with hardware floating point, little-endian,
# linked with musl.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(VELLORIN_MUSL_TRIPLE "arm-linux-musleabihf")
set(VELLORIN_ARCH_LINK_OPTIONS )
# The viewer links with its own start files: the compiler checks only compile.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
