# The Windows viewer, build/viewers/win64/vellorin.exe, cross-compiled as a
# build of its own with mingw-w64 when it is installed (Debian's
# g++-mingw-w64-x86-64); without it the Linux programs are built alone.
if(VELLORIN_SANITIZE OR VELLORIN_FUZZ OR NOT VELLORIN_WINDOWS_VIEWER)
  # Those builds instrument Linux code; the Windows viewer is the Release build's.
  return()
endif()
find_program(VELLORIN_MINGW_CXX x86_64-w64-mingw32-g++-win32)
if(NOT VELLORIN_MINGW_CXX)
  message(STATUS "No x86_64-w64-mingw32-g++-win32: the Windows viewer is not built")
  return()
endif()

include(ExternalProject)
set(VELLORIN_WINDOWS_VIEWER_DIR ${PROJECT_BINARY_DIR}/viewers/win64)
ExternalProject_Add(vellorin_windows_viewer
  SOURCE_DIR ${PROJECT_SOURCE_DIR}/viewer/windows
  BINARY_DIR ${PROJECT_BINARY_DIR}/windows-viewer-build
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake
    -DCMAKE_BUILD_TYPE=Release
    -DVELLORIN_SOURCE_DIR=${PROJECT_SOURCE_DIR}
    -DVELLORIN_OUTPUT_DIR=${VELLORIN_WINDOWS_VIEWER_DIR}
    -DVELLORIN_VERSION=${PROJECT_VERSION}
  # Its sources are the project's: the sub-build looks at them every time.
  BUILD_ALWAYS ON
  INSTALL_COMMAND "")
