# The screen kit: the screen, the line editor and the runtime error report.
set(sources screen.cpp line_editor.cpp runtime_error.cpp too_small_message.cpp)
