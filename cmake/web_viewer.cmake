# The viewer of a web page, build/viewers/web/vellorin.html, compiled to
# WebAssembly as a build of its own (viewer/web) when Debian's clang can
# compile for wasm32-wasi (wasi-libc, libc++-dev-wasm32) and binaryen's
# wasm-opt is installed; without them the other viewers are built alone.
if(VELLORIN_SANITIZE OR VELLORIN_FUZZ OR NOT VELLORIN_WEB_VIEWER)
  # Those builds instrument the Linux code; the page is the Release build's.
  return()
endif()
find_program(VELLORIN_WASM_CXX NAMES clang++ clang++-14)
find_program(VELLORIN_WASM_OPT_PROGRAM wasm-opt)
find_program(VELLORIN_BASE64_PROGRAM base64)
if(NOT VELLORIN_WASM_CXX OR NOT VELLORIN_WASM_OPT_PROGRAM OR NOT VELLORIN_BASE64_PROGRAM)
  message(STATUS "No clang++, wasm-opt or base64: the web page viewer is not built")
  return()
endif()
# The C library, the C++ library and the compiler's run-time for
# wasm32-wasi come in packages of their own: a small module is built.
execute_process(COMMAND ${VELLORIN_WASM_CXX} --target=wasm32-wasi -std=c++20 -fno-exceptions -fno-rtti -mexec-model=reactor
    -o ${PROJECT_BINARY_DIR}/toolchain_probe.wasm ${PROJECT_SOURCE_DIR}/viewer/web/toolchain_probe.cpp
  RESULT_VARIABLE vellorin_wasm_result OUTPUT_QUIET ERROR_QUIET)
if(NOT vellorin_wasm_result EQUAL 0)
  message(STATUS "${VELLORIN_WASM_CXX} cannot build C++ for wasm32-wasi (lld, wasi-libc, "
    "libc++-dev-wasm32 or libclang-rt-dev-wasm32 missing?): the web page viewer is not built")
  return()
endif()

include(ExternalProject)
set(VELLORIN_WEB_VIEWER_DIR ${PROJECT_BINARY_DIR}/viewers/web)
ExternalProject_Add(vellorin_web_viewer
  SOURCE_DIR ${PROJECT_SOURCE_DIR}/viewer/web
  BINARY_DIR ${PROJECT_BINARY_DIR}/web-viewer-build
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/wasm32-wasi.cmake
    -DVELLORIN_WASM_CXX=${VELLORIN_WASM_CXX}
    # Its own options only, whatever this build's: the bytes are the release's.
    -DCMAKE_CXX_FLAGS=
    -DCMAKE_EXE_LINKER_FLAGS=
    -DVELLORIN_SOURCE_DIR=${PROJECT_SOURCE_DIR}
    -DVELLORIN_OUTPUT_DIR=${VELLORIN_WEB_VIEWER_DIR}
    -DVELLORIN_VERSION=${PROJECT_VERSION}
  # Its sources are the project's: the sub-build looks at them every time.
  BUILD_ALWAYS ON
  INSTALL_COMMAND "")
