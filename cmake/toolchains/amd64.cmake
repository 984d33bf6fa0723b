# The amd64 viewer: 64-bit x86, little-endian, linked with musl.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_CXX_COMPILER x86_64-linux-gnu-g++)
set(VELLORIN_MUSL_TRIPLE "x86_64-linux-musl")
set(VELLORIN_ARCH_LINK_OPTIONS )
# The viewer links with its own start files: the compiler checks only compile.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
