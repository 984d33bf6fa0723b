# TEMPORARY, until the viewer reads compiled terminfo entries itself: the
# static viewers cannot draw yet (viewer/static/terminfo_standin.cmake), so
# build/vellorin and build/vellorin-fileprinter, which the tests and the
# packing tool use by default, stay the dynamic viewer linked with the
# terminfo library. The static viewer of this machine goes beside the
# others, in build/viewers/<arch>.
set(VELLORIN_NATIVE_VIEWER_STATIC FALSE)

set(dynamic_sources
  main.cpp stub_runtime.cpp
  startup.cpp plain_output.cpp showing_cycle.cpp text_scroller.cpp line_layout.cpp
  key_commands.cpp page_loop.cpp block_buffer.cpp printer.cpp printer_destination.cpp
  printer_spooler.cpp printing.cpp
  ../common/cp437.cpp ../common/key_decoder.cpp ../common/line_editor.cpp
  ../common/runtime_error.cpp ../common/block_file.cpp ../common/elf_length.cpp
  ../common/screen_kit.cpp ../common/terminal_caps.cpp ../common/terminal_renderer.cpp
  ../common/terminal_backend.cpp version_note.cpp)
list(TRANSFORM dynamic_sources PREPEND ${PROJECT_SOURCE_DIR}/viewer/)
function(vellorin_dynamic_viewer name device)
  add_executable(${name} ${dynamic_sources} ${PROJECT_SOURCE_DIR}/viewer/printer_device.cpp)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${VELLORIN_TERMINFO_INCLUDE_DIR})
  target_link_libraries(${name} PRIVATE ${VELLORIN_TERMINFO_LIBRARY})
  target_compile_options(${name} PRIVATE -Os -fno-exceptions -fno-asynchronous-unwind-tables
    -fno-unwind-tables -fno-threadsafe-statics -ffunction-sections -fdata-sections)
  target_link_options(${name} PRIVATE -static-libstdc++ -static-libgcc -Wl,--gc-sections
    -Wl,-z,noseparate-code -Wl,--build-id=none -Wl,-O1 $<$<NOT:$<BOOL:${VELLORIN_SANITIZE}>>:-s>)
  target_compile_definitions(${name} PRIVATE VELLORIN_PRINTER_DEVICE="${device}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
endfunction()
set_source_files_properties(${PROJECT_SOURCE_DIR}/viewer/line_layout.cpp PROPERTIES COMPILE_OPTIONS -O2)
set_source_files_properties(${PROJECT_SOURCE_DIR}/viewer/version_note.cpp
  PROPERTIES COMPILE_DEFINITIONS VELLORIN_VERSION="${PROJECT_VERSION}")
vellorin_dynamic_viewer(vellorin "${VELLORIN_PRINTER_DEVICE}")
if(VELLORIN_BUILD_TESTS)
  vellorin_dynamic_viewer(vellorin-fileprinter "${PROJECT_BINARY_DIR}/test-printer/lpt1")
endif()
install(PROGRAMS ${PROJECT_BINARY_DIR}/vellorin DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/vellorin)
