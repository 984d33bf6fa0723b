# The viewer of every architecture, each built static by its own sub-build
# (viewer/posix with the toolchain file cmake/toolchains/<arch>.cmake).
#
#   build/vellorin                      the viewer of the machine the tools are built for
#   build/vellorin-fileprinter          the same, printing into a file, for the tests
#   build/viewers/<arch>/vellorin       every other architecture's viewer
#   build/viewer-builds/<arch>          the sub-builds themselves
#
# vellorin-pack finds them there, beside itself, and installed under
# libexec/vellorin the same way (pack/viewer_arch.cpp).
include(ExternalProject)

# Debian's names, in the order the viewers are built and listed.
set(VELLORIN_ALL_ARCHITECTURES amd64 arm64 armhf i386 riscv64 s390x)

# The Debian name of the machine a processor name (uname -m) stands for.
function(vellorin_debian_arch processor out)
  set(names x86_64=amd64 amd64=amd64 aarch64=arm64 arm64=arm64 armv7l=armhf arm=armhf
    i686=i386 i586=i386 i386=i386 riscv64=riscv64 s390x=s390x)
  set(${out} "" PARENT_SCOPE)
  foreach(pair IN LISTS names)
    string(REPLACE "=" ";" pair ${pair})
    list(GET pair 0 kernel)
    list(GET pair 1 debian)
    if(processor STREQUAL kernel)
      set(${out} ${debian} PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

# Whether this machine can build an architecture's viewer: its cross
# compiler, and its musl where the toolchain asks for one.
function(vellorin_viewer_buildable arch out why)
  include(${PROJECT_SOURCE_DIR}/cmake/toolchains/${arch}.cmake)
  find_program(VELLORIN_CXX_${arch} ${CMAKE_CXX_COMPILER})
  set(${out} FALSE PARENT_SCOPE)
  if(NOT VELLORIN_CXX_${arch})
    set(${why} "no ${CMAKE_CXX_COMPILER}" PARENT_SCOPE)
  elseif(VELLORIN_MUSL_TRIPLE AND NOT EXISTS ${VELLORIN_MUSL_ROOT}/lib/${VELLORIN_MUSL_TRIPLE}/libc.a)
    set(${why} "no musl for ${VELLORIN_MUSL_TRIPLE} in ${VELLORIN_MUSL_ROOT}/lib" PARENT_SCOPE)
  else()
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()

set(VELLORIN_MUSL_ROOT /usr CACHE PATH "Where Debian's musl-dev puts include/<triple> and lib/<triple>")
vellorin_debian_arch("${CMAKE_SYSTEM_PROCESSOR}" VELLORIN_NATIVE_ARCH)
if(NOT VELLORIN_NATIVE_ARCH)
  message(FATAL_ERROR "No viewer can be built for ${CMAKE_SYSTEM_PROCESSOR}; the viewer runs on "
    "${VELLORIN_ALL_ARCHITECTURES}")
endif()
# Sanitizer and fuzzing builds test the code, not the packaging: the native
# viewer is enough there.
if(VELLORIN_SANITIZE OR VELLORIN_FUZZ)
  set(viewer_default ${VELLORIN_NATIVE_ARCH})
else()
  set(viewer_default ${VELLORIN_ALL_ARCHITECTURES})
endif()
set(VELLORIN_VIEWER_ARCHITECTURES "${viewer_default}" CACHE STRING
  "The architectures to build viewers for, of ${VELLORIN_ALL_ARCHITECTURES}; those whose compiler is missing are skipped")

set(VELLORIN_BUILT_ARCHITECTURES)
set(skipped)
foreach(arch IN LISTS VELLORIN_ALL_ARCHITECTURES)
  if(NOT arch IN_LIST VELLORIN_VIEWER_ARCHITECTURES AND NOT arch STREQUAL VELLORIN_NATIVE_ARCH)
    continue()
  endif()
  vellorin_viewer_buildable(${arch} buildable why)
  if(buildable)
    list(APPEND VELLORIN_BUILT_ARCHITECTURES ${arch})
  elseif(arch STREQUAL VELLORIN_NATIVE_ARCH)
    message(FATAL_ERROR "The viewer of this machine (${arch}) cannot be built: ${why}")
  else()
    list(APPEND skipped "${arch} (${why})")
  endif()
endforeach()
list(JOIN VELLORIN_BUILT_ARCHITECTURES " " built)
message(STATUS "Viewers built for: ${built}")
if(skipped)
  list(JOIN skipped ", " skipped)
  message(STATUS "Viewers skipped: ${skipped}")
endif()

# The sub-builds run one after another, the native one first, each on two
# jobs: six at once would swamp a small machine.
set(build_order ${VELLORIN_BUILT_ARCHITECTURES})
list(REMOVE_ITEM build_order ${VELLORIN_NATIVE_ARCH})
list(PREPEND build_order ${VELLORIN_NATIVE_ARCH})
set(previous)
set(VELLORIN_VIEWER_TARGETS)
foreach(arch IN LISTS build_order)
  # This machine's viewer goes where the tests and the other targets look for
  # it, build/vellorin.
  if(arch STREQUAL VELLORIN_NATIVE_ARCH)
    set(out ${PROJECT_BINARY_DIR})
    set(products ${out}/vellorin)
    set(fileprinter "")
    if(VELLORIN_BUILD_TESTS)
      set(fileprinter ${PROJECT_BINARY_DIR}/test-printer/lpt1)
      list(APPEND products ${out}/vellorin-fileprinter)
    endif()
  else()
    set(out ${PROJECT_BINARY_DIR}/viewers/${arch})
    set(products ${out}/vellorin)
    set(fileprinter "")
  endif()
  # The compiler and linker flags are cleared: the viewer's flags are its
  # own, and CXXFLAGS or LDFLAGS from the environment would make its bytes
  # depend on who builds it.
  ExternalProject_Add(vellorin_viewer_${arch}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}/viewer/posix
    BINARY_DIR ${PROJECT_BINARY_DIR}/viewer-builds/${arch}
    CMAKE_ARGS
      -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/toolchains/${arch}.cmake
      -DCMAKE_CXX_FLAGS=
      -DCMAKE_EXE_LINKER_FLAGS=
      -DVELLORIN_VERSION=${PROJECT_VERSION}
      -DVELLORIN_FILEPRINTER_DEVICE=${fileprinter}
      -DVELLORIN_OUTPUT_DIR=${out}
      -DVELLORIN_MUSL_ROOT=${VELLORIN_MUSL_ROOT}
    # A printer command may hold spaces and semicolons: passed as a cache
    # entry, it arrives whole.
    CMAKE_CACHE_ARGS -DVELLORIN_PRINTER_DEVICE:STRING=${VELLORIN_PRINTER_DEVICE}
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> -j 2
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${products}
    INSTALL_COMMAND ""
    DEPENDS ${previous}
    EXCLUDE_FROM_ALL OFF)
  set(previous vellorin_viewer_${arch})
  list(APPEND VELLORIN_VIEWER_TARGETS vellorin_viewer_${arch})
  if(out STREQUAL PROJECT_BINARY_DIR)
    install(PROGRAMS ${PROJECT_BINARY_DIR}/vellorin DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/vellorin)
  else()
    install(PROGRAMS ${out}/vellorin DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/vellorin/viewers/${arch})
  endif()
endforeach()

# The native viewer under the names the tests and the other targets know.
add_executable(vellorin IMPORTED GLOBAL)
set_target_properties(vellorin PROPERTIES IMPORTED_LOCATION ${PROJECT_BINARY_DIR}/vellorin)
add_dependencies(vellorin vellorin_viewer_${VELLORIN_NATIVE_ARCH})
if(VELLORIN_BUILD_TESTS)
  add_executable(vellorin-fileprinter IMPORTED GLOBAL)
  set_target_properties(vellorin-fileprinter PROPERTIES
    IMPORTED_LOCATION ${PROJECT_BINARY_DIR}/vellorin-fileprinter)
  add_dependencies(vellorin-fileprinter vellorin_viewer_${VELLORIN_NATIVE_ARCH})
endif()
# Every viewer.
add_custom_target(vellorin_viewers DEPENDS ${VELLORIN_VIEWER_TARGETS})
