# The screen kit: the screen and the clusters of Unicode characters it shows,
# the line editor, the runtime error report and the message of a screen too
# small.
set(sources screen.cpp cluster_table.cpp line_editor.cpp runtime_error.cpp too_small_message.cpp)
