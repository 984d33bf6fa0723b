# TEMPORARY, until the viewer reads compiled terminfo entries itself: the
# terminfo library cannot be linked into a static program, so a stand-in
# answers "no entry" for every terminal and the static viewers write their
# text plainly. terminal_caps.cpp is compiled against the host's term.h
# (declarations only), copied alone so that no other header of the host's C
# library comes in with it.
list(APPEND stub_sources ${VELLORIN_SOURCE_DIR}/viewer/terminfo_standin.cpp)
find_path(VELLORIN_TERM_H term.h PATH_SUFFIXES ncursesw ncurses NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(term_h_dir ${PROJECT_BINARY_DIR}/term_h)
foreach(header IN ITEMS term.h ncurses_dll.h)
  configure_file(${VELLORIN_TERM_H}/${header} ${term_h_dir}/${header} COPYONLY)
endforeach()
set_source_files_properties(
  ${VELLORIN_SOURCE_DIR}/common/terminal_caps.cpp ${VELLORIN_SOURCE_DIR}/viewer/terminfo_standin.cpp
  PROPERTIES COMPILE_OPTIONS -I${term_h_dir})
