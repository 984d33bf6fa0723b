# The screen kit: the screen and the clusters of Unicode characters it shows,
# the line editor and the runtime error report.
set(sources screen.cpp cluster_table.cpp line_editor.cpp runtime_error.cpp)
