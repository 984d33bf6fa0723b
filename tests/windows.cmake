# Tests of the Windows viewer: the PE length reader it finds its blocks with.
vellorin_unit_test(pe_length_test
  SOURCES pe_length_test.cpp ${PROJECT_SOURCE_DIR}/common/pe_length.cpp
  LIBS vellorin_common)
