# Tests of the viewer.

# The stub's library prints through the device that each executable chooses.
# Test programs that run the showing cycle take this one, a file of the build
# folder; the start-up test runs the cycle too since the viewer was wired in.
add_library(vellorin_test_printer_device STATIC ${PROJECT_SOURCE_DIR}/viewer/printer_device.cpp)
target_link_libraries(vellorin_test_printer_device PUBLIC vellorin_common)
target_compile_definitions(vellorin_test_printer_device PRIVATE
  VELLORIN_PRINTER_DEVICE="${PROJECT_BINARY_DIR}/test-printer/lpt1")
target_link_libraries(startup_test PRIVATE vellorin_test_printer_device)

vellorin_unit_test(viewer_test
  SOURCES text_scroller_test.cpp line_layout_test.cpp
          key_commands_test.cpp page_loop_test.cpp block_buffer_test.cpp
  LIBS vellorin_viewer vellorin_test_printer_device)

vellorin_unit_test(viewer_property_test
  SOURCES viewer_property_test.cpp
  LIBS vellorin_viewer vellorin_test_printer_device)

vellorin_e2e_test(e2e_viewer viewer_e2e.py)
