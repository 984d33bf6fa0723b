# The whole viewer under the fuzzer. The stub's and the kit's sources are
# compiled into the target itself rather than linked from their libraries, so
# that they carry the fuzzer's coverage instrumentation and the sanitizers
# too, not only the harness. The target defines its own printer device.
set(_vellorin_fuzz_viewer_sources
  viewer/startup.cpp viewer/plain_output.cpp viewer/showing_cycle.cpp viewer/text_scroller.cpp
  viewer/line_layout.cpp viewer/key_commands.cpp viewer/page_loop.cpp viewer/block_buffer.cpp
  viewer/printer.cpp viewer/printing.cpp
  common/cp437.cpp common/key_decoder.cpp common/line_editor.cpp common/runtime_error.cpp
  common/block_file.cpp common/elf_length.cpp common/screen_kit.cpp common/terminal_renderer.cpp
  common/terminal_backend.cpp common/test_backend.cpp)
list(TRANSFORM _vellorin_fuzz_viewer_sources PREPEND ${PROJECT_SOURCE_DIR}/)
vellorin_fuzz_target(viewer viewer_fuzz.cpp)
target_sources(fuzz_viewer PRIVATE ${_vellorin_fuzz_viewer_sources})
target_include_directories(fuzz_viewer PRIVATE ${PROJECT_SOURCE_DIR})
