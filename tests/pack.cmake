vellorin_unit_test(pack_test
  SOURCES text_conversion_test.cpp text_encoding_test.cpp pack_text_test.cpp output_check_test.cpp
          packed_file_test.cpp viewer_check_test.cpp
  LIBS vellorin_pack_lib)
target_include_directories(pack_test PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(pack_test PRIVATE
  VELLORIN_STUB_PATH="$<TARGET_FILE:vellorin>" VELLORIN_VERSION="${PROJECT_VERSION}")
add_dependencies(pack_test vellorin)

vellorin_e2e_test(e2e_pack pack_e2e.py)
# The version every installed file and the tool itself must name.
set_property(TEST e2e_pack APPEND PROPERTY ENVIRONMENT "VELLORIN_VERSION=${PROJECT_VERSION}")
# The Windows viewer, when it is built: files packed for Windows are read too.
if(TARGET vellorin_windows_viewer)
  target_compile_definitions(pack_test PRIVATE
    VELLORIN_WINDOWS_VIEWER="${VELLORIN_WINDOWS_VIEWER_DIR}/vellorin.exe")
  add_dependencies(pack_test vellorin_windows_viewer)
endif()

# --verify and --info on files of every architecture and on what only looks
# like one.
vellorin_e2e_test(e2e_verify verify_e2e.py)
set_property(TEST e2e_verify APPEND PROPERTY ENVIRONMENT "VELLORIN_VERSION=${PROJECT_VERSION}")
# It prints nothing.
set_property(TEST e2e_verify PROPERTY RESOURCE_LOCK "")
