# The viewer's POSIX parts. main.cpp and version_note.cpp belong to the
# static program (CMakeLists.txt beside this file).
set(sources standard_output.cpp)
