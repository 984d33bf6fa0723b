# WebAssembly for a web page with Debian's clang, lld, wasi-libc and the
# wasm32 build of libc++ (libc++-dev-wasm32): the module uses the C library
# for memory and strings only, and the C++ library's header-only parts.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(VELLORIN_WASM_CXX clang++ CACHE STRING "The clang that compiles for wasm32-wasi")
set(CMAKE_CXX_COMPILER ${VELLORIN_WASM_CXX})
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
set(CMAKE_EXECUTABLE_SUFFIX .wasm)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
