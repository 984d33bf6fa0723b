# The programs' own terminfo reading, compared with the terminfo library on
# every entry of the machine's database; the library is linked here alone.
vellorin_unit_test(terminfo_test
  SOURCES terminfo_compiled_test.cpp terminfo_parameters_test.cpp terminfo_builtin_test.cpp
          terminfo_database_test.cpp terminfo_library.cpp
  LIBS vellorin_common ${VELLORIN_TERMINFO_LIBRARY})
target_include_directories(terminfo_test PRIVATE ${VELLORIN_TERMINFO_INCLUDE_DIR})

# The viewer with the system's terminfo folders hidden: its built-in
# descriptions.
vellorin_e2e_test(e2e_terminfo_builtin terminfo_builtin_e2e.py)
