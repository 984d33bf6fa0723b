# The i386 viewer: 32-bit x86, little-endian, linked with musl.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(VELLORIN_MUSL_TRIPLE "i386-linux-musl")
set(VELLORIN_ARCH_LINK_OPTIONS )
# The viewer links with its own start files: the compiler checks only compile.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
