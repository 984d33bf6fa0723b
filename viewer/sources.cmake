# The viewer: start-up, block buffer, layout, scrolling, keys, page loop and the
# showing cycle. stub_runtime.cpp belongs to the viewer programs alone.
set(sources startup.cpp plain_output.cpp showing_cycle.cpp text_scroller.cpp line_layout.cpp
  utf8_layout.cpp key_commands.cpp page_loop.cpp block_buffer.cpp end_view.cpp)
