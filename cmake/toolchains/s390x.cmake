# The s390x viewer: IBM Z, 64-bit and big-endian, linked with musl.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CMAKE_CXX_COMPILER s390x-linux-gnu-g++)
set(VELLORIN_MUSL_TRIPLE "s390x-linux-musl")
set(VELLORIN_ARCH_LINK_OPTIONS )
# The viewer links with its own start files: the compiler checks only compile.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
