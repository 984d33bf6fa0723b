# Tests of the Windows viewer: the PE length reader it finds its blocks with,
# and the viewer itself under wine, screen for screen against the Linux one.
vellorin_unit_test(pe_length_test
  SOURCES pe_length_test.cpp
  LIBS vellorin_common)

if(NOT VELLORIN_MINGW_CXX)
  message(STATUS "No Windows viewer: its end-to-end test is not registered")
  return()
endif()
set(vellorin_windows_viewer_exe ${VELLORIN_WINDOWS_VIEWER_DIR}/vellorin.exe)
target_compile_definitions(pe_length_test PRIVATE VELLORIN_WINDOWS_VIEWER="${vellorin_windows_viewer_exe}"
  VELLORIN_VERSION="${PROJECT_VERSION}")
add_dependencies(pe_length_test vellorin_windows_viewer)
vellorin_e2e_test(e2e_windows windows_e2e.py)
set_property(TEST e2e_windows APPEND PROPERTY ENVIRONMENT "VELLORIN_WINDOWS_VIEWER=${vellorin_windows_viewer_exe}")
